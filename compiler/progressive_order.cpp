/*
 * Reorders the three kilometric-progressive triples held in the header's three, two and one
 * entries. progressive_ordina reads the triples and orders them by their second values when the
 * first values sum to zero, otherwise by their first values. It then raises the second value of
 * each triple whose third value is 1, and writes the triples back in the new order.
 */
#include <array>

#include "compiler/placements.h"
#include "model/stored_value.h"

namespace sb {
namespace {

using Triple = std::array<std::int32_t, 3>;

Triple triple_of(const HeaderEntry& e) { return {e.number1, e.number2, e.number3}; }

void store(HeaderEntry& e, const Triple& t) {
  e.number1 = t[0];
  e.number2 = t[1];
  e.number3 = t[2];
}

struct Ordered {
  Triple three{}, two{}, one{};
};

/// All first values 0: the second values decide, the later rule winning.
Ordered order_by_second_values(const Triple& tre, const Triple& due, const Triple& uno) {
  Ordered o;
  // Each rule overwrites o, so uno wins over due and due over tre when several second values are
  // positive; if none is positive, o stays all zero and zeros are stored.
  if (tre[1] > 0) o = {tre, due, uno};
  if (due[1] > 0) o = {due, tre, uno};
  if (uno[1] > 0) o = {uno, due, tre};
  return o;
}

/// Largest first value into three; a shared largest value applies no rule.
Ordered order_by_first_values(const Triple& tre, const Triple& due, const Triple& uno) {
  Ordered o;
  const auto t1 = tre[0], d1 = due[0], u1 = uno[0];
  if (t1 > d1 && t1 > u1) o = d1 > u1 ? Ordered{tre, due, uno} : Ordered{tre, uno, due};
  // With first values 5, 9 and 2, only this rule applies: due is largest, and tre (5) beats uno
  // (2), giving due, tre, uno.
  if (d1 > t1 && d1 > u1) o = t1 > u1 ? Ordered{due, tre, uno} : Ordered{due, uno, tre};
  if (u1 > t1 && u1 > d1) o = t1 > d1 ? Ordered{uno, tre, due} : Ordered{uno, due, tre};
  return o;
}

}  // namespace

void progressive_ordina(ScenarioModel& model) {
  auto& h = model.header;
  const Triple tre = triple_of(h[kProgressiveThree]);
  const Triple due = triple_of(h[kProgressiveTwo]);
  const Triple uno = triple_of(h[kProgressiveOne]);
  const std::int64_t first_sum = std::int64_t{tre[0]} + due[0] + uno[0];
  Ordered o = first_sum == 0 ? order_by_second_values(tre, due, uno) : order_by_first_values(tre, due, uno);
  for (Triple* t : {&o.three, &o.two, &o.one}) {
    if ((*t)[2] == 1) (*t)[1] = fit32(std::int64_t{(*t)[1]} + kProgressiveRaise, "kilometric progressive");
  }
  store(h[kProgressiveThree], o.three);
  store(h[kProgressiveTwo], o.two);
  store(h[kProgressiveOne], o.one);
}

}  // namespace sb
