/*
 * Gives each test a fresh game inside a temporary working folder, runs whole frames through
 * RunFrame with scripted pad bits, and returns the sound and drawing calls the headless backend
 * recorded. The free functions then pick pictures, turned pictures, effects or glyphs out of such
 * a call list. SetUp must come before any frame: it enters the folder, resets the backend, starts
 * the game and picks which call groups are recorded.
 */
#include "game_frames.h"

#include <ostream>

#include "shell/run_frame.h"

namespace gametest {

using headless::Call;
using headless::Op;
using headless::OpGroup;

void GameFrames::SetUp() {
  // The old folder is saved so TearDown can return to it, and files the game writes land in
  // workDir.
  savedWorkDir_ = std::filesystem::current_path();
  std::filesystem::current_path(workDir.path());
  headless::Reset();
  StartUp(state, assets, 1);
  // Only sound and drawing calls are recorded from here on, so pad reads never show up in a
  // frame's list.
  headless::RecordGroups({OpGroup::kSound, OpGroup::kDraw});
}

void GameFrames::TearDown() {
  headless::Reset();
  std::filesystem::current_path(savedWorkDir_);
}

std::vector<Call> GameFrames::Frame(std::uint32_t padBits) {
  ScriptFrameInput(padBits, false, false);
  EXPECT_TRUE(RunFrame(state, assets));
  return headless::TakeCalls();
}

std::vector<Call> GameFrames::Frames(int count, std::uint32_t padBits) {
  std::vector<Call> calls;
  // Each frame's list replaces the one before, so only the last frame's calls come back; a count
  // of zero or less gives an empty list.
  for (int i = 0; i < count; ++i) calls = Frame(padBits);
  return calls;
}

std::vector<Call> GameFrames::StartGame(std::uint32_t directions) {
  EXPECT_EQ(state.scene, Scene::kTitle);
  // An empty frame first lets the next frame see Z change from up to down.
  Frame(0);  // Z must be pressed, not merely held
  return Frame(kPadZ | directions);
}

void GameFrames::Playing(double x, double y) {
  StartGame();
  Frame(0);
  // Clearing every projectile removes the arrow fired by the starting press.
  for (Projectile& p : state.ProjectilePool) p = Projectile{};
  // The first wave goes, and one idle enemy that never fires stays in a far
  // corner of the field: the field is never clear, so the next wave is 300
  // frames away and nothing shoots at the angel unless a test says so.
  for (Enemy& e : state.EnemyPool) e = Enemy{};
  state.EnemyPool[0] = Enemy{870, 570, 0, 0, 0, 1, 1, 0};
  state.playerX = x;
  state.playerY = y;
}

std::ostream& operator<<(std::ostream& out, const Turned& t) {
  return out << t.file << " at (" << t.x << ", " << t.y << ") turned " << t.angle;
}

std::vector<Turned> TurnedPictures(const std::vector<Call>& calls) {
  std::vector<Turned> turned;
  for (const Call& c : calls) {
    // The call's first two ints become x and y, and its real value becomes the angle.
    if (c.op == Op::DrawPictureRotated) turned.push_back({c.ints[0], c.ints[1], c.real, c.file});
  }
  return turned;
}

std::ostream& operator<<(std::ostream& out, const Drawn& d) {
  return out << d.file << "#" << d.tile << " at (" << d.x << ", " << d.y << ")";
}

std::vector<Drawn> Pictures(const std::vector<Call>& calls, const std::string& file) {
  std::vector<Drawn> drawn;
  for (const Call& c : calls) {
    // An empty file name keeps every DrawPicture.
    if (c.op == Op::DrawPicture && (file.empty() || c.file == file)) {
      drawn.push_back({c.ints[0], c.ints[1], c.file, c.tile});
    }
  }
  return drawn;
}

std::vector<std::string> Effects(const std::vector<Call>& calls) {
  std::vector<std::string> files;
  for (const Call& c : calls) {
    if (c.op == Op::PlayEffect) files.push_back(c.file);
  }
  return files;
}

std::vector<Call> CallsOf(const std::vector<Call>& calls, Op op) {
  std::vector<Call> found;
  for (const Call& c : calls) {
    if (c.op == op) found.push_back(c);
  }
  return found;
}

std::vector<std::pair<int, int>> GlyphsOnRow(const std::vector<Call>& calls, int y) {
  std::vector<std::pair<int, int>> glyphs;
  for (const Drawn& d : Pictures(calls, "./data/char.bmp")) {
    if (d.y == y) glyphs.emplace_back(d.tile, d.x);
  }
  return glyphs;
}

}  // namespace gametest
