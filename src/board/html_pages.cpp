/*
 * Turns store records into whole HTML pages held in strings. Each public page function starts with
 * Head (doctype, inline style, title and first heading), appends paragraphs and tables built row
 * by row, and ends with kTail. Names, keys shown as text and reasons go through Escaped before
 * they enter the markup. BoardQuery makes every query string that points at a board: the start and
 * period choices, the next-page link, and the links from a player's or run's standings back to
 * that board around the player.
 */
#include "board/html_pages.h"

#include <cstdio>
#include <ctime>

namespace {

// Works one char at a time and replaces the five characters that matter in element text and quoted
// attribute values, so `a<"b"` becomes `a&lt;&quot;b&quot;`; every other byte is copied unchanged,
// so UTF-8 sequences pass through whole.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Frames as play time, m:ss.
std::string PlayTime(std::int64_t frames) {
  // At 60 frames a second, 4530 frames is 75 s and shows as "1:15"; leftover frames are dropped,
  // and minutes are not capped, so 3600 s shows as "60:00".
  const std::int64_t seconds = frames / 60;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

std::string Date(std::int64_t unixSeconds) {
  // gmtime_r gives UTC whatever the server's local zone is, matching the "UTC" the run page prints
  // after the date.
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
  return text;
}

// A run whose start is not known shows "?".
std::string StartText(std::optional<int> start) { return start ? std::to_string(*start) : "?"; }

std::string BoardName(const BoardId& board) {
  // Indexed by Period's numeric value, so this order must follow the enum's order, as must the
  // labels in Choices.
  const char* periods[] = {"all time", "this month", "this week", "today"};
  return (board.start == kAllStarts ? std::string("all starts") : "start " + std::to_string(board.start)) + ", " +
         periods[static_cast<int>(board.period)];
}

std::string Head(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
         Escaped(title) +
         "</title><style>"
         "body{font-family:sans-serif;max-width:44em;margin:1em auto;padding:0 .5em}"
         "table{border-collapse:collapse;width:100%}td,th{padding:.25em .4em;text-align:left}"
         "td.n,th.n{text-align:right}tr:nth-child(even){background:#f2f2f2}"
         "nav a,nav b{display:inline-block;margin:.15em .5em .15em 0}"
         ".key{font-family:monospace;word-break:break-all}"
         "</style></head><body>\n<p><a href=\"/\">Corvanet scores</a></p>\n<h1>" +
         Escaped(title) + "</h1>\n";
}

constexpr const char* kTail = "</body></html>\n";

std::string PlayerLink(const std::string& key, const std::optional<std::string>& name) {
  // The shown text is the name, or the key's fallback from ShownName, escaped.
  return "<a href=\"/players/" + key + "\">" + Escaped(ShownName(name, key)) + "</a>";
}

// The choices of start or period, the current one in bold.
std::string Choices(const BoardView& view) {
  // Each choice keeps the other setting: a start link keeps the current period and a period link
  // keeps the current start. The empty rest drops any after or around, so a switch lands on the
  // board's first page.
  std::string html = "<nav>start: ";
  // The current choice is bold text with no link.
  const auto choice = [&](bool current, const std::string& href, const std::string& label) {
    html += current ? "<b>" + label + "</b>" : "<a href=\"" + href + "\">" + label + "</a>";
  };
  choice(view.start == kAllStarts, "/" + BoardQuery(kAllStarts, view.period, ""), "all");
  for (int start : kStarts) {
    choice(view.start == start, "/" + BoardQuery(start, view.period, ""), std::to_string(start));
  }
  html += "</nav>\n<nav>period: ";
  const char* labels[] = {"all time", "this month", "this week", "today"};
  for (Period period : kPeriods) {
    choice(view.period == period, "/" + BoardQuery(view.start, period, ""), labels[static_cast<int>(period)]);
  }
  return html + "</nav>\n";
}

}  // namespace

std::string ShownName(const std::optional<std::string>& name, const std::string& key) {
  // Without a name, "player " and at most the key's first eight characters; substr takes the whole
  // key when it is shorter.
  return name ? *name : "player " + key.substr(0, 8);
}

// Defaults are left out, so the all-starts, all-time board is plain "/"; BoardQuery(2,
// Period::kAll, "after=X") gives "?start=2&after=X". `rest` is appended as a ready-made pair.
std::string BoardQuery(int start, Period period, const std::string& rest) {
  std::string query;
  const auto add = [&](const std::string& pair) { query += (query.empty() ? "?" : "&") + pair; };
  if (start != kAllStarts) add("start=" + std::to_string(start));
  if (period != Period::kAll) add(std::string("period=") + PeriodName(period));
  if (!rest.empty()) add(rest);
  return query;
}

std::string BoardHtml(const BoardView& view, const BoardPage& page) {
  std::string html = Head("Corvanet scores");
  // What a visitor is told first: what the board is, and where to play.
  html += "<p>Corvanet is an arcade shooter: an angel, waves of enemies and their bullets, coins for a score. "
          "Every run listed here was re-played by the game itself before it was.</p>\n";
  if (view.servesThePage) {
    html += "<p><a href=\"/play/\">Play Corvanet in your browser</a> (a keyboard or a game controller is "
            "needed); your runs are sent here.</p>\n";
  }
  html += Choices(view);
  // An empty page with `around` set means the asked player has no row there, not that the board is
  // empty.
  if (page.rows.empty()) {
    html += view.around ? "<p>That player has no run on this board.</p>\n" : "<p>No runs on this board yet.</p>\n";
  } else {
    html += "<table>\n<tr><th class=\"n\">#</th><th>player</th><th class=\"n\">score</th><th class=\"n\">time</th>"
            "<th class=\"n\">start</th><th>run</th></tr>\n";
    for (const BoardRow& row : page.rows) {
      html += "<tr><td class=\"n\">" + std::to_string(row.rank) + "</td><td>" + PlayerLink(row.playerKey, row.name) +
              "</td><td class=\"n\">" + std::to_string(row.score) + "</td><td class=\"n\">" + PlayTime(row.frames) +
              "</td><td class=\"n\">" + StartText(row.start) + "</td><td><a href=\"/runs/" + row.id +
              "\">run</a></td></tr>\n";
    }
    html += "</table>\n";
  }
  // The next page is the same board with the cursor the store handed back, encoded by CursorText.
  if (page.next) {
    html += "<p><a href=\"/" + BoardQuery(view.start, view.period, "after=" + CursorText(*page.next)) +
            "\">next page</a></p>\n";
  }
  return html + kTail;
}

std::string PlayerHtml(const std::string& playerKey, const PlayerRecord& player) {
  // Asked by any of its keys, a player is shown as the boards show it.
  const std::string& shown = player.player.empty() ? playerKey : player.player;
  // With more than one key, every key is listed and the latest-runs table gets a key column; with
  // one, only the asked key is shown.
  const bool joined = player.keys.size() > 1;
  std::string html = Head(ShownName(player.name, shown));
  html += joined ? "<p>keys" : "<p>key";
  for (const std::string& key : joined ? player.keys : std::vector<std::string>{playerKey}) {
    html += " <span class=\"key\">" + Escaped(key) + "</span>";
  }
  html += "</p>\n<h2>Best on each board</h2>\n";
  if (player.standings.empty()) {
    html += "<p>No verified run on the current boards.</p>\n";
  } else {
    html += "<table>\n<tr><th>board</th><th class=\"n\">rank</th><th class=\"n\">score</th><th>run</th></tr>\n";
    for (const Standing& s : player.standings) {
      html += "<tr><td><a href=\"/" + BoardQuery(s.board.start, s.board.period, "around=" + shown) + "\">" +
              BoardName(s.board) + "</a></td><td class=\"n\">" + std::to_string(s.row.rank) +
              "</td><td class=\"n\">" + std::to_string(s.row.score) + "</td><td><a href=\"/runs/" + s.row.id +
              "\">run</a></td></tr>\n";
    }
    html += "</table>\n";
  }
  html += "<h2>Latest runs</h2>\n";
  if (player.latest.empty()) {
    html += "<p>None yet.</p>\n";
  } else {
    // The key header cell is added under the same condition as each row's key cell, so the columns
    // line up.
    html += std::string("<table>\n<tr><th>sent</th>") + (joined ? "<th>key</th>" : "") +
            "<th>status</th><th class=\"n\">score</th><th>why</th></tr>\n";
    for (const RunRecord& run : player.latest) {
      // A run's key shows as its first eight characters; score and reason cells stay empty when
      // absent.
      html += "<tr><td><a href=\"/runs/" + run.id + "\">" + Date(run.submitted) + "</a></td>" +
              (joined ? "<td class=\"key\">" + Escaped(run.playerKey.substr(0, 8)) + "</td>" : "") + "<td>" + run.status +
              "</td><td class=\"n\">" + (run.score ? std::to_string(*run.score) : "") + "</td><td>" +
              Escaped(run.reason.value_or("")) + "</td></tr>\n";
    }
    html += "</table>\n";
  }
  return html + kTail;
}

std::string RunHtml(const RunRecord& run, const std::vector<Standing>& standings, std::int64_t checkpoints) {
  std::string html = Head("Run by " + ShownName(run.name, run.player));
  html += "<table>\n<tr><th>player</th><td>" + PlayerLink(run.player, run.name) + "</td></tr>\n";
  html += "<tr><th>status</th><td>" + run.status + "</td></tr>\n";
  if (run.score) html += "<tr><th>score</th><td>" + std::to_string(*run.score) + "</td></tr>\n";
  // Only verified runs get play time (0 frames, so "0:00", when none is stored), start and the
  // compared checkpoint count.
  if (run.status == "verified") {
    html += "<tr><th>time played</th><td>" + PlayTime(run.gameFrames.value_or(0)) + "</td></tr>\n";
    html += "<tr><th>start</th><td>" + StartText(run.start) + "</td></tr>\n";
    html += "<tr><th>checkpoints re-played</th><td>" + std::to_string(checkpoints) + "</td></tr>\n";
  }
  if (run.reason) html += "<tr><th>why</th><td>" + Escaped(*run.reason) + "</td></tr>\n";
  html += "<tr><th>sent</th><td>" + Date(run.submitted) + " UTC</td></tr>\n";
  if (run.verified) html += "<tr><th>judged</th><td>" + Date(*run.verified) + " UTC</td></tr>\n";
  html += "</table>\n";
  // The rank table appears only when the run stands on at least one board.
  if (!standings.empty()) {
    html += "<h2>Rank</h2>\n<table>\n";
    for (const Standing& s : standings) {
      html += "<tr><td><a href=\"/" + BoardQuery(s.board.start, s.board.period, "around=" + run.player) + "\">" +
              BoardName(s.board) + "</a></td><td class=\"n\">" + std::to_string(s.row.rank) + "</td></tr>\n";
    }
    html += "</table>\n";
  }
  // The watch link passes the replay's API path as a query to the game page; the second link
  // points at that file itself.
  html += "<p><a href=\"/play/?replay=/api/v1/runs/" + run.id + "/replay\">watch</a> · <a href=\"/api/v1/runs/" +
          run.id + "/replay\">replay file</a></p>\n";
  return html + kTail;
}

std::string ErrorHtml(const std::string& title, const std::string& message) {
  // The message is escaped; the title is escaped inside Head.
  return Head(title) + "<p>" + Escaped(message) + "</p>\n" + kTail;
}
