// What the flows and the viewer benchmark read off the page viewer.
import { By } from 'selenium-webdriver';

/** A toolbar button by its accessible name or title. */
export const button = (name) =>
  By.css(`button[aria-label=${JSON.stringify(name)}], button[title=${JSON.stringify(name)}]`);

/** The page indicator's text, "n / count". */
export const indicator = (driver) =>
  driver.executeScript("return document.querySelector('.page-indicator')?.textContent ?? ''");

/** Whether page `page` (1-based) has its rendered picture on screen. */
export const pageShown = (driver, page) =>
  driver.executeScript(
    `const img = document.querySelector('img.page-slot-image[alt="Page ' + arguments[0] + '"]');
     return !!img && img.complete && img.naturalWidth > 0;`,
    page,
  );

// Long tasks are not reported by WebKit: a timer that asks to run every 10 ms records how late it
// ran, which is how long the page's main thread was held up.
export const installStallProbe = (driver) =>
  driver.executeScript(`
    window.__pvStall = { longest: 0 };
    let last = performance.now();
    const tick = () => {
      const now = performance.now();
      window.__pvStall.longest = Math.max(window.__pvStall.longest, now - last - 10);
      last = now;
      setTimeout(tick, 10);
    };
    setTimeout(tick, 10);`);

/** The longest stall since the last call, in milliseconds. */
export const takeStall = (driver) =>
  driver.executeScript(
    'const longest = window.__pvStall.longest; window.__pvStall.longest = 0; return longest;',
  );
