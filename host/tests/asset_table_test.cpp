/*
 * Checks how packed UI files are looked up and how the content security policy text is put
 * together. The lookup tests pack a few small files into a table of their own, ask it for request
 * paths and compare the path, media type and body that come back, then damage the packed bytes and
 * expect nothing. The table embedded in the program is then unpacked entry by entry. The policy
 * tests set or clear two environment variables before the endpoints are read, so each policy
 * reflects the values in force at that call.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "assets/asset_table.h"
#include "assets/content_policy.h"
#include "test_support.h"

namespace pv {
namespace {

using assets::AssetEntry;
using assets::AssetTable;

// Packs files the way the build does, so lookup rules can be tested on a table of our own.
struct PackedTable {
  // Compresses each file on its own and appends the result to one shared blob, so an entry is a
  // path plus an offset, a packed size and an unpacked size.
  explicit PackedTable(const std::vector<std::pair<const char*, std::string>>& files) {
    for (const auto& [path, text] : files) {
      std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
      // Goes in as the room in the buffer and comes out as the number of bytes written.
      std::size_t size = out.size();
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                            reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
      // The offset is the blob's size before this file is appended, so the entry has to be
      // recorded first. The first file gets offset 0 and the second gets the first one's packed
      // size.
      entries.push_back({path, static_cast<std::uint32_t>(blob.size()),
                         static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(text.size())});
      // Copies just the bytes the encoder wrote; the rest of the buffer is spare room.
      blob.insert(blob.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size));
    }
  }
  // Builds the table from the entries and blob as they are now, so a test that damages the blob
  // does so before calling this.
  AssetTable table() const { return AssetTable(entries, blob); }
  std::vector<AssetEntry> entries;
  std::vector<std::uint8_t> blob;
};

TEST(AssetTable, ServesKnownPathsAndTheStartPageForEverythingElse) {
  // The explicit length 4 keeps the leading zero byte; without it the string would end there and
  // be empty.
  PackedTable packed({{"/index.html", "<html>start</html>"},
                      {"/assets/index-abc123.js", "console.log(1)"},
                      {"/wasm/jbig2.wasm", std::string("\0asm", 4)},
                      {"/icon.png", "png"}});
  const auto table = packed.table();
  struct Case {
    const char* request;
    const char* served;
    const char* mediaType;
  };
  // A path with no entry gets the start page with the HTML type, even when it looks like a script.
  // The query and fragment are ignored in the lookup, so "/assets/index-abc123.js?v=2#x" finds the
  // plain script.
  const Case cases[] = {
      {"/", "/index.html", "text/html; charset=utf-8"},
      {"", "/index.html", "text/html; charset=utf-8"},
      {"/settings", "/index.html", "text/html; charset=utf-8"},
      {"/assets/missing.js", "/index.html", "text/html; charset=utf-8"},
      {"/assets/index-abc123.js", "/assets/index-abc123.js", "text/javascript; charset=utf-8"},
      {"/assets/index-abc123.js?v=2#x", "/assets/index-abc123.js", "text/javascript; charset=utf-8"},
      {"/wasm/jbig2.wasm", "/wasm/jbig2.wasm", "application/wasm"},
      {"/icon.png", "/icon.png", "image/png"},
  };
  for (const auto& c : cases) {
    auto served = table.serve(c.request);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->path, c.served) << c.request;
    EXPECT_EQ(served->mediaType, c.mediaType) << c.request;
    // The flag follows what was served, not what was asked for: "/settings" sets it too.
    EXPECT_EQ(served->isStartPage, std::string(c.served) == "/index.html");
  }
  auto script = table.serve("/assets/index-abc123.js");
  EXPECT_EQ(std::string(script->body.begin(), script->body.end()), "console.log(1)");
}

TEST(AssetTable, DamagedEntryIsNotServed) {
  PackedTable packed(std::vector<std::pair<const char*, std::string>>{
      {"/index.html", "<html>start</html>"}});
  // The entry keeps its old packed size, so after the cut its range runs three bytes past the end
  // of the blob. The start page is the damaged file here, so no fallback is left to serve.
  packed.blob[2] ^= 0xff;
  packed.blob.resize(packed.blob.size() - 3);
  EXPECT_FALSE(packed.table().serve("/"));
}

TEST(AssetTable, EmbeddedTableHoldsTheWholeBuiltUi) {
  const auto& table = AssetTable::embedded();
  auto start = table.serve("/");
  ASSERT_TRUE(start);
  const std::string html(start->body.begin(), start->body.end());
  EXPECT_NE(html.find("<title>Parvelo PDF</title>"), std::string::npos);
  EXPECT_NE(html.find("<div id=\"root\"></div>"), std::string::npos);
  bool hasScript = false;
  // Unpacks every entry directly, which also reaches files that no request above asks for. At
  // least one script must be among them, so a table holding the page alone fails.
  for (const auto& entry : table.entries()) {
    EXPECT_TRUE(table.decompress(entry)) << entry.path;
    hasScript = hasScript || std::string_view(entry.path).ends_with(".js");
  }
  EXPECT_TRUE(hasScript);
}

TEST(ContentPolicy, OneLineBuiltFromTheConfiguredOrigins) {
  test::ScopedEnv api("PV_API_BASE", std::nullopt);
  test::ScopedEnv storage("PV_STORAGE_HOST", std::nullopt);
  // Compares the whole string, so a source or directive that is added, dropped or moved fails
  // here.
  EXPECT_EQ(assets::contentSecurityPolicy(settings::endpointsFromEnvironment()),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "
            "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
            "worker-src 'self' blob:; font-src 'self' data:; "
            "connect-src 'self' ipc://localhost https://api.parvelo.com "
            "https://*.storage.parvelo.com; "
            "object-src 'none'; base-uri 'self'; frame-ancestors 'none'");
}

TEST(ContentPolicy, OverridesNameOnlyOriginsAndRefuseAnythingElse) {
  struct Case {
    const char* api;
    const char* storage;
    const char* connect;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8123/", "127.0.0.1",
       "connect-src 'self' ipc://localhost http://127.0.0.1:8123 http://127.0.0.1;"},
      // make run's local server: the API and the storage host on loopback ports, plain HTTP.
      {"http://127.0.0.1:8123/api", "127.0.0.1:8124",
       "connect-src 'self' ipc://localhost http://127.0.0.1:8123 http://127.0.0.1:8124;"},
      {"http://localhost:8123/api", "localhost:8124",
       "connect-src 'self' ipc://localhost http://localhost:8123 http://localhost:8124;"},
      // A name that only begins like a loopback one is a provider's domain like any other.
      {"https://api.example.test", "localhost.example.test",
       "connect-src 'self' ipc://localhost https://api.example.test "
       "https://*.localhost.example.test;"},
      {"https://api.example.test", "127.example.test:8124",
       "connect-src 'self' ipc://localhost https://api.example.test "
       "https://*.127.example.test:8124;"},
      {"https://api.example.test/v1", "files.example.test",
       "connect-src 'self' ipc://localhost https://api.example.test https://*.files.example.test;"},
      // Not an address, and a host that would add sources: both fall back to the defaults.
      {"javascript:alert(1)", "x; script-src *",
       "connect-src 'self' ipc://localhost https://api.parvelo.com https://*.storage.parvelo.com;"},
  };
  for (const auto& c : cases) {
    test::ScopedEnv api("PV_API_BASE", c.api);
    test::ScopedEnv storage("PV_STORAGE_HOST", c.storage);
    const auto policy = assets::contentSecurityPolicy(settings::endpointsFromEnvironment());
    // The expected text ends with the directive's semicolon, so an extra source after the last one
    // would break the match.
    EXPECT_NE(policy.find(c.connect), std::string::npos) << policy;
  }
}

}  // namespace
}  // namespace pv
