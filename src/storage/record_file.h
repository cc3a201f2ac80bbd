// The best score ever reached, kept in "レコード.txt": in the working folder
// when the game runs beside its data, in the player's own data folder when it
// runs from an install. Two lines of Shift-JIS text written for the player to read in any editor.
// The game never shows it; it only offers each lost game's final score to it.
#pragma once

// Writes `score` as the new record when there is no record file yet (the very
// first game, score 0 included) or when it beats the record stored there; an
// equal or better stored record leaves the file untouched.
//
// The new text goes to a temporary file beside the record and replaces it in
// one rename, so a crash or a full disk mid-write leaves the old record whole.
// A record that cannot be written (a read-only file or folder, a folder of that
// name, anything that is not a plain file) is left as it is and the game goes
// on: nothing is printed or thrown, and nothing is allocated. True only when
// the new record is in place.
bool UpdateRecordFile(int score);

// Chooses the folder the record lives in; called once by the entry point
// before the first frame, and without the call it is the working folder. The
// folder is made (with the folders above it, each 0700) when the first record
// is written; if it cannot be made, no record is kept. nullptr keeps no record
// at all. False, with the choice left as it was, for an empty or too long path.
bool SetRecordFolder(const char* folder);
