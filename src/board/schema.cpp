#include "board/schema.h"

#include <iterator>

namespace {

constexpr Migration kMigrations[] = {
    {R"sql(
CREATE TABLE runs (
  id TEXT PRIMARY KEY,
  player_key TEXT NOT NULL,
  seed INTEGER NOT NULL,
  inputs_hash TEXT NOT NULL,
  frames INTEGER NOT NULL,
  replay BLOB NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('queued', 'verified', 'rejected')),
  score INTEGER,
  state_hash TEXT,
  reason_code TEXT,
  reason TEXT,
  verify_seconds REAL,
  submitted INTEGER NOT NULL,
  verified INTEGER,
  lease_until INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX runs_inputs ON runs (inputs_hash) WHERE status <> 'rejected';
CREATE UNIQUE INDEX runs_seed_state ON runs (seed, state_hash) WHERE status = 'verified';
CREATE INDEX runs_queue ON runs (status, submitted);
CREATE INDEX runs_board ON runs (status, player_key, score);
CREATE TABLE players (
  key TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  skeleton TEXT NOT NULL UNIQUE
);
)sql",
     R"sql(
CREATE TABLE runs (
  id TEXT PRIMARY KEY,
  player_key TEXT NOT NULL,
  seed BIGINT NOT NULL,
  inputs_hash TEXT NOT NULL,
  frames BIGINT NOT NULL,
  replay BYTEA NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('queued', 'verified', 'rejected')),
  score INTEGER,
  state_hash TEXT,
  reason_code TEXT,
  reason TEXT,
  verify_seconds DOUBLE PRECISION,
  submitted BIGINT NOT NULL,
  verified BIGINT,
  lease_until BIGINT NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX runs_inputs ON runs (inputs_hash) WHERE status <> 'rejected';
CREATE UNIQUE INDEX runs_seed_state ON runs (seed, state_hash) WHERE status = 'verified';
CREATE INDEX runs_queue ON runs (submitted, id) WHERE status = 'queued';
CREATE INDEX runs_board ON runs (status, player_key, score);
CREATE TABLE players (
  key TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  skeleton TEXT NOT NULL UNIQUE
);
)sql"},
    // The board read every verified run on each request; an index holding
    // all it read spared it the rows, replays and all.
    {R"sql(
DROP INDEX runs_board;
CREATE INDEX runs_board ON runs (status, player_key, score DESC, verified, id, frames);
)sql",
     R"sql(
DROP INDEX runs_board;
CREATE INDEX runs_board ON runs (player_key, score DESC, verified, id) INCLUDE (frames)
  WHERE status = 'verified';
)sql"},
    // Rankings kept as rows: each player's best on each board, in an index
    // in rank order, so a page reads its own rows and no others. A run keeps
    // the progress its game started at and the game's own frames, as the
    // re-play found them; runs verified before are on the all-starts boards.
    // The board index replaced by the rankings goes; players' runs, newest
    // first, are read for their pages.
    {R"sql(
ALTER TABLE runs ADD COLUMN start INTEGER;
ALTER TABLE runs ADD COLUMN game_frames INTEGER;
DROP INDEX runs_board;
CREATE INDEX runs_player ON runs (player_key, submitted DESC, id);
CREATE TABLE board_entries (
  start INTEGER NOT NULL,
  period INTEGER NOT NULL,
  period_key INTEGER NOT NULL,
  player_key TEXT NOT NULL,
  run_id TEXT NOT NULL,
  minus_score INTEGER NOT NULL,
  verified INTEGER NOT NULL,
  frames INTEGER NOT NULL,
  run_start INTEGER,
  PRIMARY KEY (start, period, period_key, player_key)
);
CREATE INDEX board_order ON board_entries (start, period, period_key, minus_score, verified, run_id);
CREATE INDEX board_runs ON board_entries (run_id);
CREATE INDEX board_players ON board_entries (player_key);
)sql",
     R"sql(
ALTER TABLE runs ADD COLUMN start INTEGER;
ALTER TABLE runs ADD COLUMN game_frames BIGINT;
DROP INDEX runs_board;
CREATE INDEX runs_player ON runs (player_key, submitted DESC, id);
CREATE TABLE board_entries (
  start INTEGER NOT NULL,
  period INTEGER NOT NULL,
  period_key BIGINT NOT NULL,
  player_key TEXT NOT NULL,
  run_id TEXT NOT NULL,
  minus_score BIGINT NOT NULL,
  verified BIGINT NOT NULL,
  frames BIGINT NOT NULL,
  run_start INTEGER,
  PRIMARY KEY (start, period, period_key, player_key)
);
CREATE INDEX board_order ON board_entries (start, period, period_key, minus_score, verified, run_id)
  INCLUDE (player_key, frames, run_start);
CREATE INDEX board_runs ON board_entries (run_id);
CREATE INDEX board_players ON board_entries (player_key);
)sql",
     true},
    // What a name claim keeps beside `players`: every skeleton of each key's
    // name (the players row holds only the first), and the number of the
    // last statement taken for each key. IF NOT EXISTS: a store may already
    // hold them, made at its start by a board of before this step. (Its index
    // was name_marks_key; a name ending in _key reads as a constraint's.)
    {R"sql(
CREATE TABLE IF NOT EXISTS name_marks (skeleton TEXT PRIMARY KEY, player_key TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS name_marks_players ON name_marks (player_key);
CREATE TABLE IF NOT EXISTS name_numbers (player_key TEXT PRIMARY KEY, number INTEGER NOT NULL);
)sql",
     R"sql(
CREATE TABLE IF NOT EXISTS name_marks (skeleton TEXT PRIMARY KEY, player_key TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS name_marks_players ON name_marks (player_key);
CREATE TABLE IF NOT EXISTS name_numbers (player_key TEXT PRIMARY KEY, number BIGINT NOT NULL);
)sql"},
    // Each verified run's game, however it was framed (GameFacts in
    // replay_run.h): the same game sent again under another key, title or
    // keys that change nothing is found by it.
    {R"sql(
ALTER TABLE runs ADD COLUMN fingerprint TEXT;
CREATE INDEX runs_fingerprint ON runs (fingerprint) WHERE status = 'verified';
)sql",
     R"sql(
ALTER TABLE runs ADD COLUMN fingerprint TEXT;
CREATE INDEX runs_fingerprint ON runs (fingerprint) WHERE status = 'verified';
)sql"},
    // The queue shared fairly (fair_queue.h): each run keeps the address it
    // came from, its tag, and its replay's size; where each sender (a key, an
    // address) stands, and the tag last taken. What each key's replays take,
    // kept as they are stored and purged, so a quota reads one row.
    {R"sql(
ALTER TABLE runs ADD COLUMN address TEXT NOT NULL DEFAULT '';
ALTER TABLE runs ADD COLUMN queue_tag INTEGER NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN bytes INTEGER NOT NULL DEFAULT 0;
UPDATE runs SET bytes = length(CAST(replay AS BLOB));
CREATE INDEX runs_fair ON runs (queue_tag, submitted, id) WHERE status = 'queued';
CREATE TABLE queue_senders (sender TEXT PRIMARY KEY, finish INTEGER NOT NULL);
CREATE INDEX queue_senders_finish ON queue_senders (finish);
CREATE TABLE queue_clock (one INTEGER PRIMARY KEY CHECK (one = 1), tag INTEGER NOT NULL);
INSERT INTO queue_clock (one, tag) VALUES (1, 0);
CREATE TABLE key_bytes (player_key TEXT PRIMARY KEY, bytes INTEGER NOT NULL);
INSERT INTO key_bytes (player_key, bytes) SELECT player_key, sum(bytes) FROM runs GROUP BY player_key;
)sql",
     R"sql(
ALTER TABLE runs ADD COLUMN address TEXT NOT NULL DEFAULT '';
ALTER TABLE runs ADD COLUMN queue_tag BIGINT NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN bytes BIGINT NOT NULL DEFAULT 0;
UPDATE runs SET bytes = octet_length(replay);
CREATE INDEX runs_fair ON runs (queue_tag, submitted, id) WHERE status = 'queued';
CREATE TABLE queue_senders (sender TEXT PRIMARY KEY, finish BIGINT NOT NULL);
CREATE INDEX queue_senders_finish ON queue_senders (finish);
CREATE TABLE queue_clock (one INTEGER PRIMARY KEY CHECK (one = 1), tag BIGINT NOT NULL);
INSERT INTO queue_clock (one, tag) VALUES (1, 0);
CREATE TABLE key_bytes (player_key TEXT PRIMARY KEY, bytes BIGINT NOT NULL);
INSERT INTO key_bytes (player_key, bytes) SELECT player_key, sum(bytes) FROM runs GROUP BY player_key;
)sql"},
    // Keys joined into one player: each joined key with the key its player
    // stands under on the boards (that key too, once it has joined another);
    // a key in no row is a player of its own. And the number of the last join
    // each key offered, so that a code serves once.
    {R"sql(
CREATE TABLE player_keys (key TEXT PRIMARY KEY, player TEXT NOT NULL);
CREATE INDEX player_keys_player ON player_keys (player);
CREATE TABLE join_numbers (player_key TEXT PRIMARY KEY, number INTEGER NOT NULL);
)sql",
     R"sql(
CREATE TABLE player_keys (key TEXT PRIMARY KEY, player TEXT NOT NULL);
CREATE INDEX player_keys_player ON player_keys (player);
CREATE TABLE join_numbers (player_key TEXT PRIMARY KEY, number BIGINT NOT NULL);
)sql"},
    // Ranks counted from kept counts (kRankQuery in board_rules.h): each
    // board's rows by bands of 2048 points of minus the score (kBandBits),
    // kept by a trigger so that every writer, in its own transaction, keeps
    // them exact. PostgreSQL's takes the two bands of a moved row lowest
    // first, so that two verdicts crossing one board lock them in one order.
    {R"sql(
CREATE TABLE board_bands (
  start INTEGER NOT NULL,
  period INTEGER NOT NULL,
  period_key INTEGER NOT NULL,
  band INTEGER NOT NULL,
  entries INTEGER NOT NULL,
  PRIMARY KEY (start, period, period_key, band)
);
CREATE TRIGGER board_bands_in AFTER INSERT ON board_entries BEGIN
  INSERT INTO board_bands (start, period, period_key, band, entries)
    VALUES (NEW.start, NEW.period, NEW.period_key, NEW.minus_score >> 11, 1)
    ON CONFLICT (start, period, period_key, band) DO UPDATE SET entries = entries + 1;
END;
CREATE TRIGGER board_bands_out AFTER DELETE ON board_entries BEGIN
  UPDATE board_bands SET entries = entries - 1 WHERE start = OLD.start AND period = OLD.period AND
    period_key = OLD.period_key AND band = OLD.minus_score >> 11;
END;
CREATE TRIGGER board_bands_moved AFTER UPDATE ON board_entries
  WHEN OLD.minus_score >> 11 <> NEW.minus_score >> 11 OR OLD.start <> NEW.start OR OLD.period <> NEW.period OR
       OLD.period_key <> NEW.period_key BEGIN
  UPDATE board_bands SET entries = entries - 1 WHERE start = OLD.start AND period = OLD.period AND
    period_key = OLD.period_key AND band = OLD.minus_score >> 11;
  INSERT INTO board_bands (start, period, period_key, band, entries)
    VALUES (NEW.start, NEW.period, NEW.period_key, NEW.minus_score >> 11, 1)
    ON CONFLICT (start, period, period_key, band) DO UPDATE SET entries = entries + 1;
END;
INSERT INTO board_bands (start, period, period_key, band, entries)
  SELECT start, period, period_key, minus_score >> 11, count(*) FROM board_entries
  GROUP BY start, period, period_key, minus_score >> 11;
)sql",
     R"sql(
CREATE TABLE board_bands (
  start INTEGER NOT NULL,
  period INTEGER NOT NULL,
  period_key BIGINT NOT NULL,
  band BIGINT NOT NULL,
  entries BIGINT NOT NULL,
  PRIMARY KEY (start, period, period_key, band)
);
CREATE FUNCTION board_bands_count() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  old_band BIGINT;
  new_band BIGINT;
BEGIN
  IF TG_OP <> 'INSERT' THEN old_band := OLD.minus_score >> 11; END IF;
  IF TG_OP <> 'DELETE' THEN new_band := NEW.minus_score >> 11; END IF;
  IF TG_OP = 'UPDATE' AND old_band = new_band AND (OLD.start, OLD.period, OLD.period_key) =
     (NEW.start, NEW.period, NEW.period_key) THEN
    RETURN NULL;
  END IF;
  IF new_band IS NOT NULL AND (old_band IS NULL OR new_band < old_band) THEN
    INSERT INTO board_bands AS b VALUES (NEW.start, NEW.period, NEW.period_key, new_band, 1)
      ON CONFLICT (start, period, period_key, band) DO UPDATE SET entries = b.entries + 1;
    new_band := NULL;
  END IF;
  IF old_band IS NOT NULL THEN
    UPDATE board_bands SET entries = entries - 1 WHERE start = OLD.start AND period = OLD.period AND
      period_key = OLD.period_key AND band = old_band;
  END IF;
  IF new_band IS NOT NULL THEN
    INSERT INTO board_bands AS b VALUES (NEW.start, NEW.period, NEW.period_key, new_band, 1)
      ON CONFLICT (start, period, period_key, band) DO UPDATE SET entries = b.entries + 1;
  END IF;
  RETURN NULL;
END
$$;
CREATE TRIGGER board_bands_count AFTER INSERT OR UPDATE OR DELETE ON board_entries
  FOR EACH ROW EXECUTE FUNCTION board_bands_count();
INSERT INTO board_bands (start, period, period_key, band, entries)
  SELECT start, period, period_key, minus_score >> 11, count(*) FROM board_entries
  GROUP BY start, period, period_key, minus_score >> 11;
)sql"},
};

}  // namespace

std::span<const Migration> Migrations() { return kMigrations; }
