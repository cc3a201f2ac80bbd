// The runs waiting for the score board, kept as files so that none is lost
// to a crash, a closed lid or a board that is away: replays/outbox/ holds
// each signed replay whole until the board has taken it, and
// replays/refused/ the ones it turned down, each beside a .reason file with
// the board's own words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kOutboxFolder = "outbox";
inline constexpr const char* kRefusedFolder = "refused";

// The folders below `replays` (the replay folder; see SetReplayFolder). The
// outbox is empty and nothing can be put in it until this is called.
void SetOutboxRoot(const std::string& replays);

// The name a run's file has in the outbox: ID.replay, ID its digest.
std::string OutboxName(std::string_view text);

// Writes `text` as outbox/ID.replay, ID its digest (the board's id for it),
// whole or not at all (a temporary file, then one rename). `name` gets the
// file's name. False when nothing was put there.
bool PutInOutbox(std::string_view text, std::string& name);

// The names of the runs in the outbox, oldest first; half-written temporary
// files are not among them.
std::vector<std::string> OutboxRuns();

// The text of one run in the outbox; false when it is gone or unreadable.
bool ReadOutboxRun(const std::string& name, std::string& text);

// The board took it: the file goes.
void RemoveFromOutbox(const std::string& name);

// The board refused it: refused/NAME.reason is written first, then the run
// is moved there in one rename, so a crash leaves it in one folder or the
// other, never in neither. False when it stays in the outbox.
bool MoveToRefused(const std::string& name, const std::string& reason);

// The board took the run but its re-play turned it down: a copy goes to
// refused/ with the reason, as for a run refused at once (the outbox no
// longer holds it). False when it could not be written.
bool KeepRefused(const std::string& name, std::string_view text, const std::string& reason);
