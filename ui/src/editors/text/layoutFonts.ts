import type { EditLayout, LayoutFonts } from './layout';

/** Shown when the layout names no substitute for a font. */
export const DEFAULT_SUBSTITUTE = 'Arial, Helvetica, sans-serif';

/** Private family names of registered programs: the prefix and a counter unique for the run. */
const FAMILY_PREFIX = 'pv-layout-font-';
let familyCounter = 0;

/** Registers a font program with the web view under `family` and resolves once it is usable. */
export type FontRegistrar = (family: string, program: Uint8Array<ArrayBuffer>) => Promise<void>;

export const registerWithWebView: FontRegistrar = async (family, program) => {
  const face = new FontFace(family, program);
  await face.load();
  document.fonts.add(face);
};

export function decodeBase64(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

interface Registration {
  family: string;
  program: Uint8Array<ArrayBuffer>;
}

/**
 * The layout's fonts as the web view shows them: each usable program registered once under a
 * private family (descriptions with the same program share it), the substitute list otherwise.
 * A program that cannot be decoded or loaded falls back to its substitute.
 */
export async function loadLayoutFonts(
  layout: EditLayout,
  register: FontRegistrar = registerWithWebView,
): Promise<LayoutFonts> {
  const registrations = new Map<string, Promise<Registration | null>>();
  const registrationOf = (data: string) => {
    let registration = registrations.get(data);
    if (!registration) {
      registration = (async () => {
        try {
          const program = decodeBase64(data);
          familyCounter += 1;
          const family = `${FAMILY_PREFIX}${familyCounter}`;
          await register(family, program);
          return { family, program };
        } catch (failure) {
          console.warn('[layout font not loaded]', failure);
          return null;
        }
      })();
      registrations.set(data, registration);
    }
    return registration;
  };

  const entries = await Promise.all(
    Object.entries(layout.fonts).map(async ([key, description]) => {
      const substituteCss = description.substitute || DEFAULT_SUBSTITUTE;
      const bold = description.bold === true;
      const italic = description.italic === true;
      const registered =
        description.loadable === true && description.data
          ? await registrationOf(description.data)
          : null;
      const font = registered
        ? {
            css: `"${registered.family}", ${substituteCss}`,
            substituteCss,
            loadable: true,
            bytes: registered.program,
            bold,
            italic,
          }
        : { css: substituteCss, substituteCss, loadable: false, bold, italic };
      return [key, font] as const;
    }),
  );
  return Object.fromEntries(entries);
}
