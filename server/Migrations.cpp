/*
 * Holds the schema steps as SQL text, one for each dialect, in the order they apply. The first
 * step is a template whose one placeholder is filled per dialect; the second is the same text for
 * both.
 */
#include "server/Migrations.h"

namespace hop::server {

namespace {

// {ID} is the players' own id column, the only difference between the two dialects.
std::string V1(const char* id) {
    // players.id is filled in by the database, but runs.seq has no default and must come with the
    // insert. The key of bests allows one row for each board, period and player, so a better run
    // has to replace the row.
    std::string s = R"(
CREATE TABLE counters (name TEXT PRIMARY KEY, value BIGINT NOT NULL);
INSERT INTO counters (name, value) VALUES ('seq', 0);
CREATE TABLE players (
  id {ID},
  token_hash TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  name_seq BIGINT NOT NULL,
  store TEXT NOT NULL DEFAULT '{}',
  ledger_version BIGINT NOT NULL DEFAULT 0,
  daily_day BIGINT NOT NULL DEFAULT -1,
  daily_count INTEGER NOT NULL DEFAULT 0);
CREATE INDEX players_name_seq ON players (name_seq);
CREATE INDEX players_lower_name ON players (lower(name));
CREATE TABLE tickets (
  run_id TEXT PRIMARY KEY,
  player_id BIGINT NOT NULL REFERENCES players (id),
  board TEXT NOT NULL,
  seed BIGINT NOT NULL,
  issued_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL,
  ledger_version BIGINT NOT NULL,
  store TEXT NOT NULL,
  used INTEGER NOT NULL DEFAULT 0);
CREATE INDEX tickets_expires ON tickets (expires_at);
CREATE TABLE runs (
  seq BIGINT PRIMARY KEY,
  run_id TEXT NOT NULL UNIQUE,
  player_id BIGINT NOT NULL REFERENCES players (id),
  board TEXT NOT NULL,
  score INTEGER NOT NULL,
  day BIGINT NOT NULL,
  week BIGINT NOT NULL,
  verified_at BIGINT NOT NULL,
  replay TEXT NOT NULL);
CREATE TABLE bests (
  board TEXT NOT NULL,
  period TEXT NOT NULL,
  player_id BIGINT NOT NULL REFERENCES players (id),
  score INTEGER NOT NULL,
  seq BIGINT NOT NULL,
  run_id TEXT NOT NULL,
  PRIMARY KEY (board, period, player_id));
)";
    // Replaces the first {ID} and no other; a second one in the text would reach the database as
    // it stands.
    s.replace(s.find("{ID}"), 4, id);
    return s;
}

// A ticket is used by the write of its verdict, which keeps the first answer for a repeated post.
const char* kV2 = R"(
ALTER TABLE tickets ADD COLUMN body_hash TEXT;
ALTER TABLE tickets ADD COLUMN verdict TEXT;
)";

}  // namespace

const std::vector<Migration>& Migrations() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<Migration> list = {
        {1, V1("INTEGER PRIMARY KEY"), V1("BIGSERIAL PRIMARY KEY")},
        {2, kV2, kV2},
    };
    return list;
}

}  // namespace hop::server
