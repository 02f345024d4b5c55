/*
 * Pairs two lists of scenario elements in stages, then reports what was removed, added or changed.
 * A Matcher records, for each element of the first list, its partner's index in the second or
 * kNone, and for each element of the second list whether it is taken. Each stage pairs only what
 * earlier stages left alone, so stage order decides which partner wins. compare_elements picks the
 * stages by Pairing and then calls report. report walks the first list for removed and changed
 * elements and the second list for added ones.
 */
#include "analysis/element_matching.h"

#include <map>
#include <set>
#include <utility>

namespace sb {
namespace {

// The partner of a first-list element that has none; no real index reaches this value.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

/// The values of an element as one key, for finding one that only moved.
std::string signature(const ScenarioElement& e) {
  // Fields are joined by the unit-separator byte. The length (end minus position) is part of the
  // key but the position is not, so an element that moved without changing its values or length
  // keeps its signature.
  std::string key = e.name + '\x1f' + (e.end && e.position ? std::to_string(*e.end - *e.position) : "");
  for (const auto& [name, value] : e.values) key += '\x1f' + name + '=' + value_text(value);
  return key;
}

class Matcher {
 public:
  Matcher(const std::vector<ScenarioElement>& a, const std::vector<ScenarioElement>& b)
      : a_(a), b_(b), partner_of_a_(a.size(), kNone), taken_in_b_(b.size(), false) {}

  void by_name() {
    std::map<std::string, std::vector<std::size_t>> named;
    // Indexes are pushed from last to first, which leaves the earliest at the back, so pop_back
    // hands out same-named elements of b in file order: the second 'X' of a pairs with the second
    // 'X' of b.
    for (std::size_t j = b_.size(); j-- > 0;) named[b_[j].name].push_back(j);  // popped in file order
    for (std::size_t i = 0; i < a_.size(); ++i) {
      auto it = named.find(a_[i].name);
      if (it == named.end() || it->second.empty()) continue;
      pair(i, it->second.back());
      it->second.pop_back();
    }
  }

  void by_position() {
    std::multimap<std::int64_t, std::size_t> at;
    for (std::size_t j = 0; j < b_.size(); ++j) {
      // An element without a position is placed at 0, so position-less elements pair with each
      // other. Several free elements may share a position; find returns one of them, and each is
      // erased once used.
      if (!taken_in_b_[j]) at.emplace(b_[j].position.value_or(0), j);
    }
    for (std::size_t i = 0; i < a_.size(); ++i) {
      if (partner_of_a_[i] != kNone) continue;
      auto it = at.find(a_[i].position.value_or(0));
      if (it == at.end()) continue;
      pair(i, it->second);
      at.erase(it);
    }
  }

  /// An element of A left alone and one of B with the same values: the nearest is where it moved.
  void by_values() {
    std::map<std::string, std::set<std::pair<std::int64_t, std::size_t>>> free;
    for (std::size_t j = 0; j < b_.size(); ++j) {
      if (!taken_in_b_[j]) free[signature(b_[j])].emplace(b_[j].position.value_or(0), j);
    }
    for (std::size_t i = 0; i < a_.size(); ++i) {
      if (partner_of_a_[i] != kNone) continue;
      auto bucket = free.find(signature(a_[i]));
      if (bucket == free.end() || bucket->second.empty()) continue;
      auto& places = bucket->second;
      const std::int64_t p = a_[i].position.value_or(0);
      // lower_bound gives the first free place at or after p. The place before it wins only when
      // strictly nearer, so for p = 200 with places 100 and 300 the tie goes to 300. When nothing
      // lies at or after p, the last place is taken.
      auto after = places.lower_bound({p, 0});
      auto nearest = after;
      if (after == places.end() || (after != places.begin() && p - std::prev(after)->first < after->first - p)) {
        nearest = std::prev(after);
      }
      pair(i, nearest->second);
      places.erase(nearest);
    }
  }

  void report(std::vector<ScenarioDifference>& out) const {
    for (std::size_t i = 0; i < a_.size(); ++i) {
      if (partner_of_a_[i] == kNone) {
        // An unpaired element of a is reported whole, each value as an old value with no new one;
        // an unpaired element of b gets only new values.
        out.push_back(whole(a_[i], "removed", true));
      } else if (auto d = changed(a_[i], b_[partner_of_a_[i]])) {
        out.push_back(std::move(*d));
      }
    }
    for (std::size_t j = 0; j < b_.size(); ++j) {
      if (!taken_in_b_[j]) out.push_back(whole(b_[j], "added", false));
    }
  }

 private:
  void pair(std::size_t i, std::size_t j) {
    partner_of_a_[i] = j;
    taken_in_b_[j] = true;
  }

  static ScenarioDifference whole(const ScenarioElement& e, const char* change, bool in_a) {
    ScenarioDifference d{e.kind, e.name, change, e.position, e.end, {}};
    for (const auto& [name, value] : e.values) {
      d.values.push_back(in_a ? ValueChange{name, value, std::nullopt} : ValueChange{name, std::nullopt, value});
    }
    return d;
  }

  /// What changed between two paired elements; nothing when they are the same.
  static std::optional<ScenarioDifference> changed(const ScenarioElement& a, const ScenarioElement& b) {
    // change stays "changed" when kinds of change mix; when only one kind occurs, for example only
    // the position differs, it becomes that kind ("moved").
    ScenarioDifference d{a.kind, a.name, "changed", a.position, a.end, {}};
    std::set<std::string> kinds;
    if (a.position != b.position) {
      // A missing position is recorded as 0 on its side.
      d.values.push_back({"position", a.position.value_or(0), b.position.value_or(0)});
      kinds.insert("moved");
    }
    if (a.name != b.name) {
      d.values.push_back({"name", a.name, b.name});
      kinds.insert("renamed");
    }
    std::map<std::string, ElementValue> in_b(b.values.begin(), b.values.end());
    for (const auto& [name, value] : a.values) {
      auto it = in_b.find(name);
      // Values are matched by name, so their order does not matter; a value that b lacks is
      // recorded with no new value.
      if (it != in_b.end() && it->second == value) continue;
      d.values.push_back({name, value, it == in_b.end() ? std::nullopt : std::optional<ElementValue>(it->second)});
      // A changed "time" value counts as retimed, any other as changed.
      kinds.insert(name == "time" ? "retimed" : "changed");
    }
    std::map<std::string, ElementValue> in_a(a.values.begin(), a.values.end());
    for (const auto& [name, value] : b.values) {
      if (!in_a.count(name)) {
        d.values.push_back({name, std::nullopt, value});
        kinds.insert("changed");
      }
    }
    if (d.values.empty()) return std::nullopt;
    if (kinds.size() == 1) d.change = *kinds.begin();
    return d;
  }

  const std::vector<ScenarioElement>& a_;
  const std::vector<ScenarioElement>& b_;
  std::vector<std::size_t> partner_of_a_;
  std::vector<bool> taken_in_b_;
};

}  // namespace

void compare_elements(const std::vector<ScenarioElement>& a, const std::vector<ScenarioElement>& b, Pairing pairing,
                      std::vector<ScenarioDifference>& out) {
  Matcher m(a, b);
  // Stations pair by name first and then by position; other elements by position first, then by
  // values at the nearest place.
  if (pairing == Pairing::kByNameThenPlace) {
    m.by_name();
    m.by_position();
  } else {
    m.by_position();
    m.by_values();
  }
  m.report(out);
}

}  // namespace sb
