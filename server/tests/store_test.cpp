/*
 * Exercises the SQLite store through a real file: migrations, bound values, transactions and
 * argument checks, and then the purging of old sessions that Accounts does on top of it. Each test
 * gets a new folder and an empty database and creates the tables it needs through migrate().
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <sodium.h>

#include "auth/accounts.h"
#include "store/store.h"

namespace pv::server {
namespace {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pvserver-store-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    store_ = openSqliteStore((folder_ / "test.db").string());
  }
  void TearDown() override {
    // Closes the database before its folder is removed.
    store_.reset();
    std::filesystem::remove_all(folder_);
  }

  std::filesystem::path folder_;
  std::unique_ptr<Store> store_;
};

TEST_F(StoreTest, AppliesEachMigrationOnceAcrossOpenings) {
  std::vector<Migration> steps = {{1, "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"}};
  store_->migrate("notes", steps);
  store_->execute("INSERT INTO notes (body) VALUES (?)", {std::string("kept")});
  steps.push_back({2, "ALTER TABLE notes ADD COLUMN pinned INTEGER NOT NULL DEFAULT 0"});
  // Closing first means the second opening learns from the file, not from memory, which steps were
  // applied.
  store_.reset();
  store_ = openSqliteStore((folder_ / "test.db").string());
  store_->migrate("notes", steps);  // step 1 would fail if run again: the table exists
  store_->migrate("notes", steps);
  auto rows = store_->query("SELECT body, pinned FROM notes");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text(0), "kept");
  // The row was written before the column existed, so its 0 comes from the default in step 2.
  EXPECT_EQ(rows[0].integer(1), 0);
}

TEST_F(StoreTest, KeepsHostileTextAsData) {
  store_->migrate("notes", {{1, "CREATE TABLE notes (body TEXT)"}});
  // The last text is given its length of 10 (3 + 1 + 6), as a plain literal would end at the zero
  // byte and leave "nul".
  const std::string texts[] = {"it's", "'); DROP TABLE notes; --", "\"quoted\"", "? and ?",
                               std::string("nul\0inside", 10)};
  for (const std::string& text : texts) {
    store_->execute("INSERT INTO notes (body) VALUES (?)", {text});
    // Searching by the same text tests binding in a WHERE clause too. The texts all differ, so
    // each finds one row.
    auto rows = store_->query("SELECT body FROM notes WHERE body = ?", {text});
    ASSERT_EQ(rows.size(), 1u) << text;
    EXPECT_EQ(rows[0].text(0), text);
  }
}

TEST_F(StoreTest, ATransactionThatThrowsLeavesNothingBehind) {
  store_->migrate("notes", {{1, "CREATE TABLE notes (body TEXT)"}});
  EXPECT_THROW(store_->transaction([&] {
    // The insert comes before the throw so that there is something to roll back.
    store_->execute("INSERT INTO notes (body) VALUES (?)", {std::string("half")});
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  // A second transaction shows that the failed one was closed and that the store still accepts
  // work.
  store_->transaction(
      [&] { store_->execute("INSERT INTO notes (body) VALUES (?)", {std::string("whole")}); });
  auto rows = store_->query("SELECT body FROM notes");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text(0), "whole");
}

TEST_F(StoreTest, RefusesAStatementWithTheWrongNumberOfValues) {
  store_->migrate("notes", {{1, "CREATE TABLE notes (body TEXT)"}});
  EXPECT_THROW(store_->execute("INSERT INTO notes (body) VALUES (?)"), std::logic_error);
}

TEST_F(StoreTest, EndedSessionsArePurgedAsNewOnesAreIssued) {
  // sodium_init() returns 1 when already initialised and -1 on failure, so 0 or more is fine.
  ASSERT_GE(sodium_init(), 0);
  Accounts accounts(*store_, std::string(32, 'k'));
  const auto user = accounts.createUser("ann@example.com", "Ann", "correct horse battery");
  ASSERT_TRUE(user);
  // The updates below address sessions by rowid, so the order of these four calls matters: expired
  // is 1, revoked 2, recent 3, live 4.
  const std::string expired = accounts.issueToken(user->id);
  const std::string revoked = accounts.issueToken(user->id);
  const std::string recent = accounts.issueToken(user->id);
  const std::string live = accounts.issueToken(user->id);
  ASSERT_TRUE(accounts.revokeToken(revoked));
  ASSERT_TRUE(accounts.revokeToken(recent));
  // The first ran out ten days ago and the second was revoked two days ago; the third a moment
  // ago, which is kept for the hour.
  store_->execute("UPDATE sessions SET expires_at = expires_at - 40 * 86400 WHERE rowid = 1");
  store_->execute("UPDATE sessions SET revoked_at = revoked_at - 2 * 86400 WHERE rowid = 2");
  // Issuing a fifth token sets off the purge. Rows 1 and 2 go, which leaves recent, live and this
  // new one: 5 - 2 = 3.
  accounts.issueToken(user->id);
  EXPECT_EQ(store_->query("SELECT COUNT(*) FROM sessions")[0].integer(0), 3);
  EXPECT_TRUE(accounts.userForToken(live));
  // Its row is still there, so this shows that a revoked token is refused before it is purged.
  EXPECT_FALSE(accounts.userForToken(recent));
  EXPECT_FALSE(accounts.userForToken(expired));
}

}  // namespace
}  // namespace pv::server
