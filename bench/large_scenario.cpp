/*
 * Builds the text of a line description and a train description over 1000000 m, with every kind of
 * element placed at fixed spacing. Each call rebuilds the same text from loop indices alone. The
 * faulty variant copies that text and adds ten lines at the end of the board section and the
 * signal section.
 */
#include "large_scenario.h"

#include <cstdlib>
#include <string>

namespace sb::bench {
namespace {

constexpr int kLineLength = 1000000;
// A block of 5000 m holds a board at +1000 and signals at +2350 and +4350; block 3 gives 16000,
// 17350 and 19350, and 200 blocks cover the line.
constexpr int kBlock = 5000;  // one speed board and two signals per block

std::string n(long v) { return std::to_string(v); }

std::string line_text() {
  std::string t = "[generale]\r\nlunghezza percorso,    " + n(kLineLength) + "\r\n";
  t += "ripetizione segnali 4 codici,    1050,    995500\r\n[curve]\r\n";
  // 250 curves every 4000 m from 1000 to 997000 m, curvad on even i and curvas on odd i, with the
  // number after the prefix cycling 1 to 5.
  for (int i = 0; i < 250; ++i) {
    t += std::string(i % 2 ? "curvas" : "curvad") + n(1 + i % 5) + ",  " + n(1000 + 4000L * i) + ",  600\r\n";
  }
  t += "[pendenze]\r\n";
  // A gradient point every 1000 m, its value cycling from -12 to 12.
  for (int i = 0; i < 1000; ++i) t += "pendenza,  " + n(1000L * i) + ",   " + n(i % 25 - 12) + "\r\n";
  t += "[montagne]\r\n";
  for (int i = 0; i < 80; ++i) {
    // Spans 2000 m long start every 12000 m; i = 1 gives 15000 to 17000, and the last field
    // alternates between 12 and 11.
    const long s = 12000L * i + 3000;
    t += "montagna,   " + n(s) + ",  " + n(s + 2000) + ",  " + (i % 2 ? "11" : "12") + "\r\n";
  }
  t += "[cartelli]\r\n";
  for (int i = 0; i < 200; ++i) {
    t += "indicatori_vmax,  " + n(kBlock * long{i} + 1000) + ",  110,  115,  120,  0,  ,  ,  ,  0\r\n";
  }
  t += "[indicazioni]\r\n";
  for (int i = 0; i < 3; ++i) {
    // The three boards fall at 38000, 338000 and 638000 m.
    t += "cartello_indicatore,  " + n(kBlock * (60L * i + 7) + 3000) + ",   (GALLERIA )(N. " + n(i) + ")\r\n";
  }
  return t + "[fine]\r\n";
}

std::string train_text() {
  std::string t = "[generale]\r\nnumero vetture,    12\r\npercentuale massa frenata,    135\r\n";
  t += "sabbia,    300\r\norologio,    19              9             40 \r\n";
  t += "[aderenze]\r\naderenza,   0,    100\r\n[vel_limite]\r\n";
  // A limit every 10000 m, its value cycling 100, 110, … 170.
  for (int i = 0; i < 100; ++i) t += "velocita,  " + n(10000L * i) + ",   " + n(100 + 10 * (i % 8)) + "\r\n";
  t += "[stazioni]\r\n";
  for (int i = 0; i < 70; ++i) {
    // Stations every 14000 m from 7000 to 973000 m, named STAZIONE 1 to STAZIONE 70.
    t += "stazione,  " + n(14000L * i + 7000) + ", 12,  500,  0, 0, 1,  1,1,0,  4,1,1,  0,   0, 0, 0, STAZIONE " +
         n(i + 1) + "\r\n";
  }
  t += "[rallentamenti]\r\n";
  // Slowdowns every 50000 m from 30500 m, each at 30.
  for (int i = 0; i < 20; ++i) t += "rallentamento,  " + n(50000L * i + 30500) + ",    30, 1000, 0,  0,  0\r\n";
  t += "[segnali]\r\n";
  for (int i = 0; i < 200; ++i) {
    for (long offset : {2350L, 4350L}) {
      t += "segnale,  " + n(kBlock * long{i} + offset) + ",   1, 4, 1,  0, 0,    1,  1,0,0, 0\r\n";
    }
  }
  return t + "[codici]\r\n[fine]\r\n";
}

/// Inserts `added` before the line holding `anchor`.
void insert_before(std::string& text, const std::string& anchor, const std::string& added) {
  const auto at = text.find(anchor);
  if (at == std::string::npos) std::abort();
  // rfind finds the newline ending the line before, and +1 puts the insert at the anchor line's
  // start; with no newline before, npos + 1 wraps to 0 and the insert goes at the very start.
  text.insert(text.rfind('\n', at) + 1, added);
}

}  // namespace

GeneratedScenario largest_scenario() { return {line_text(), train_text()}; }

GeneratedScenario largest_scenario_with_ten_faults() {
  GeneratedScenario s = largest_scenario();
  // 201000 m is exactly the board of block 40.
  insert_before(s.line, "[indicazioni]",
                "indicatori_vmax,  201000,  110,  115,  120,  0,  ,  ,  ,  0\r\n"    // 21: on a board
                "indicatori_vmax,  601010,  110,  115,  120,  0,  ,  ,  ,  0\r\n");  // 21
  // 12350 and 502350 m are the first signals of blocks 2 and 100, and 902360 m is 10 m past that
  // of block 180; 2350 m is block 0's signal.
  insert_before(s.train, "[codici]",
                "segnale,  12350,   1, 4, 1,  0, 0,    1,  1,0,0, 0\r\n"                       // 16: on a signal
                "segnale,  502350,   1, 4, 1,  0, 0,    1,  1,0,0, 0\r\n"                      // 16
                "segnale,  902360,   1, 4, 1,  0, 0,    1,  1,0,0, 0\r\n"                      // 16
                "abbattimento,  400000,  x\r\n"                                                // 25: not a number
                "abbattimento,  707400,  5\r\n"                                                // 7: on a signal's cell
                "stazione,  990025, 12,  500,  0, 0, 1,  1,1,0,  4,1,1,  0,   0, 0, 0, X\r\n"  // 8
                "rallentamento,  2350,    30, 1000, 0,  0,  0\r\n"                             // 18: on a signal
                "segnale,  100,   1, 4, 1,  0, 0,    1,  1,0,0, 0\r\n");  // 29: too close to the start
  return s;
}

}  // namespace sb::bench
