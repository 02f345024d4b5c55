#include "large_scenario.h"

#include <string>

namespace sb::bench {
namespace {

constexpr int kLineLength = 1000000;
constexpr int kBlock = 5000;  // one speed board and two signals per block

std::string n(long v) { return std::to_string(v); }

std::string line_text() {
  std::string t = "[generale]\r\nlunghezza percorso,    " + n(kLineLength) + "\r\n";
  t += "ripetizione segnali 4 codici,    1050,    995500\r\n[curve]\r\n";
  for (int i = 0; i < 250; ++i) {
    t += std::string(i % 2 ? "curvas" : "curvad") + n(1 + i % 5) + ",  " + n(1000 + 4000L * i) + ",  600\r\n";
  }
  t += "[pendenze]\r\n";
  for (int i = 0; i < 1000; ++i) t += "pendenza,  " + n(1000L * i) + ",   " + n(i % 25 - 12) + "\r\n";
  t += "[montagne]\r\n";
  for (int i = 0; i < 80; ++i) {
    const long s = 12000L * i + 3000;
    t += "montagna,   " + n(s) + ",  " + n(s + 2000) + ",  " + (i % 2 ? "11" : "12") + "\r\n";
  }
  t += "[cartelli]\r\n";
  for (int i = 0; i < 200; ++i) {
    t += "indicatori_vmax,  " + n(kBlock * long{i} + 1000) + ",  110,  115,  120,  0,  ,  ,  ,  0\r\n";
  }
  t += "[indicazioni]\r\n";
  for (int i = 0; i < 3; ++i) {
    t += "cartello_indicatore,  " + n(kBlock * (60L * i + 7) + 3000) + ",   (GALLERIA )(N. " + n(i) + ")\r\n";
  }
  return t + "[fine]\r\n";
}

std::string train_text() {
  std::string t = "[generale]\r\nnumero vetture,    12\r\npercentuale massa frenata,    135\r\n";
  t += "sabbia,    300\r\norologio,    19              9             40 \r\n";
  t += "[aderenze]\r\naderenza,   0,    100\r\n[vel_limite]\r\n";
  for (int i = 0; i < 100; ++i) t += "velocita,  " + n(10000L * i) + ",   " + n(100 + 10 * (i % 8)) + "\r\n";
  t += "[stazioni]\r\n";
  for (int i = 0; i < 70; ++i) {
    t += "stazione,  " + n(14000L * i + 7000) + ", 12,  500,  0, 0, 1,  1,1,0,  4,1,1,  0,   0, 0, 0, STAZIONE " +
         n(i + 1) + "\r\n";
  }
  t += "[rallentamenti]\r\n";
  for (int i = 0; i < 20; ++i) t += "rallentamento,  " + n(50000L * i + 30500) + ",    30, 1000, 0,  0,  0\r\n";
  t += "[segnali]\r\n";
  for (int i = 0; i < 200; ++i) {
    for (long offset : {2350L, 4350L}) {
      t += "segnale,  " + n(kBlock * long{i} + offset) + ",   1, 4, 1,  0, 0,    1,  1,0,0, 0\r\n";
    }
  }
  return t + "[codici]\r\n[fine]\r\n";
}

}  // namespace

GeneratedScenario largest_scenario() { return {line_text(), train_text()}; }

}  // namespace sb::bench
