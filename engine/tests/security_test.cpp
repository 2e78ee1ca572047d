/*
 * Checks that protect() encrypts a PDF with a password and that unlock() removes the encryption,
 * and pins the error kind and the user-facing message for refusals. Source files come from
 * test::makePdf with chosen user and owner passwords, and results are reopened with qpdf, so
 * encryption and page order are read back from the finished bytes. Errors are caught through
 * kindOf, which also hands over the message when asked. A file that has only an owner password
 * opens without one, and several cases for both calls rest on that.
 */
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <optional>
#include <string>

#include "op_checks.h"
#include "pdf_fixtures.h"
#include "pv/error.h"
#include "pv/security.h"

namespace pv {
namespace {

using test::kindOf;

// What qpdf itself makes of a result: whether it is encrypted, and with which method.
struct Encryption {
  bool encrypted = false;
  int revision = 0;
  bool aes256 = false;
};

// Opens `pdf` with `password`, where null means none is given, so a file that still needs one
// makes the parse throw before anything is reported. A plain file keeps the defaults: not
// encrypted, revision 0, no AES-256.
Encryption encryptionOf(const Bytes& pdf, const char* password) {
  auto doc = test::parse(pdf, password);
  Encryption found;
  found.encrypted = doc->isEncrypted();
  if (found.encrypted) {
    int revision = 0;
    int permissions = 0;
    int version = 0;
    QPDF::encryption_method_e stream{};
    QPDF::encryption_method_e string{};
    QPDF::encryption_method_e file{};
    doc->isEncrypted(revision, permissions, version, stream, string, file);
    found.revision = revision;
    // Streams and strings can use different methods, so both must be AESv3. The method for
    // embedded files is fetched only because this overload of isEncrypted fills all six values.
    found.aes256 = stream == QPDF::e_aesv3 && string == QPDF::e_aesv3;
  }
  return found;
}

TEST(Protect, EncryptsWithAes256SoOnlyThePasswordOpensIt) {
  const auto source = test::makePdf({.pages = {{.marker = "first"}, {.marker = "second"}}});
  const auto locked = protect(source, "s3cret pass");

  const auto found = encryptionOf(locked, "s3cret pass");
  EXPECT_TRUE(found.encrypted);
  // Revision 5 uses AESv3 as well, so the method alone would not tell the two apart.
  EXPECT_EQ(found.revision, 6);
  EXPECT_TRUE(found.aes256);
  EXPECT_THROW(test::parse(locked), QPDFExc) << "it must not open without the password";
  auto opened = test::parse(locked, "s3cret pass");
  EXPECT_EQ(test::pageMarkers(*opened), (std::vector<std::string>{"first", "second"}));
}

TEST(Protect, RefusesAnEmptyPasswordAndADamagedFile) {
  const auto source = test::makePdf(1);
  std::string message;
  EXPECT_EQ(kindOf([&] { protect(source, ""); }, &message), Error::Kind::InvalidArgument);
  EXPECT_EQ(message, "Enter a password to protect the PDF.");
  // The header is valid and the rest is not, so looking at the first bytes alone would let this
  // through.
  const std::string junk = "%PDF-1.7\nnot really a pdf";
  EXPECT_EQ(kindOf([&] { protect(Bytes(junk.begin(), junk.end()), "pw"); }, &message),
            Error::Kind::Parse);
  EXPECT_EQ(message, "This file is damaged or is not a PDF.");
}

TEST(Unlock, RoundTripWithThePasswordGivesAPlainCopy) {
  const auto source = test::makePdf({.pages = {{.marker = "only"}}});
  const auto unlocked = unlock(protect(source, "pw"), std::string("pw"));
  // Opening with no password is part of the check: it would throw if the copy still asked for one.
  EXPECT_FALSE(encryptionOf(unlocked, nullptr).encrypted);
  auto opened = test::parse(unlocked);
  EXPECT_EQ(test::pageMarkers(*opened), std::vector<std::string>{"only"});
  EXPECT_TRUE(test::passesQpdfCheck(unlocked));
}

struct UnlockCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  std::string userPassword;
  std::string ownerPassword;
  // Nothing means that no password was passed at all, which is a different input from an empty
  // string.
  std::optional<std::string> given;
  std::optional<Error::Kind> error;  // nothing: unlocks
  std::string message;
};

class UnlockCases : public testing::TestWithParam<UnlockCase> {};

TEST_P(UnlockCases, OpensOrSaysWhy) {
  const auto& c = GetParam();
  const auto source = test::makePdf(
      {.pages = {{.marker = "p"}}, .userPassword = c.userPassword, .ownerPassword = c.ownerPassword});
  if (!c.error) {
    const auto unlocked = unlock(source, c.given);
    EXPECT_FALSE(encryptionOf(unlocked, nullptr).encrypted);
    return;
  }
  std::string message;
  EXPECT_EQ(kindOf([&] { unlock(source, c.given); }, &message), *c.error);
  EXPECT_EQ(message, c.message);
}

const std::string kNeeded = "This PDF is protected by a password. Enter it to continue.";
const std::string kWrong = "The password is incorrect.";

// With an empty user password the file opens for anyone, so neither a missing nor an empty
// password is an error there. Where a user password is set, an empty one counts as missing
// (PasswordNeeded), and only a non-empty wrong guess gives PasswordWrong.
INSTANTIATE_TEST_SUITE_P(
    Passwords, UnlockCases,
    testing::Values(
        UnlockCase{"UserPasswordGiven", "user", "owner", "user", std::nullopt, ""},
        UnlockCase{"OwnerPasswordGiven", "user", "owner", "owner", std::nullopt, ""},
        UnlockCase{"OwnerRestrictedWithoutPassword", "", "owner", std::nullopt, std::nullopt, ""},
        UnlockCase{"OwnerRestrictedWithEmptyPassword", "", "owner", "", std::nullopt, ""},
        UnlockCase{"NotEncrypted", "", "", std::nullopt, std::nullopt, ""},
        UnlockCase{"WrongPassword", "user", "owner", "guess", Error::Kind::PasswordWrong, kWrong},
        UnlockCase{"MissingPassword", "user", "owner", std::nullopt, Error::Kind::PasswordNeeded,
                   kNeeded},
        UnlockCase{"EmptyPassword", "user", "owner", "", Error::Kind::PasswordNeeded, kNeeded}),
    [](const auto& info) { return std::string(info.param.name); });

// protect() takes no password for its source. An owner-only file can therefore be read and
// encrypted anew, while one with a user password ends in PasswordNeeded.
TEST(Protect, ReencryptsAnOwnerRestrictedFileButNotOneThatNeedsAPassword) {
  const auto restricted =
      test::makePdf({.pages = {{.marker = "p"}}, .ownerPassword = "owner"});
  EXPECT_TRUE(encryptionOf(protect(restricted, "new"), "new").encrypted);
  const auto locked =
      test::makePdf({.pages = {{.marker = "p"}}, .userPassword = "u", .ownerPassword = "o"});
  EXPECT_EQ(kindOf([&] { protect(locked, "new"); }), Error::Kind::PasswordNeeded);
}

}  // namespace
}  // namespace pv
