#include "decompiler/train_order.h"

#include <map>
#include <optional>
#include <queue>
#include <set>
#include <string>

#include "decompiler/refusal.h"

namespace sb::decompiler {
namespace {

/// The order is built from its end: a line may take the latest free place
/// when every mark it lays either is the stored one or is covered by a line
/// already placed after it, and every line that must follow it is placed.
/// Placing lines only frees others, so if any order works this finds one; among
/// the lines free to go last it takes the latest in the conventional order.
class ReverseOrder {
 public:
  ReverseOrder(const std::vector<TrainObject>& objects, const std::vector<TrackCell>& track)
      : objects_(objects), blocks_(objects.size(), 0), followers_(objects.size(), 0), before_(objects.size()) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
      for (const auto& [cell, value] : objects[i].marks) {
        require(cell >= 0 && cell < static_cast<std::int64_t>(track.size()),
                "a line would lay an approach mark outside the track, in cell " + std::to_string(cell));
        writers_[cell].push_back(i);
      }
    }
    for (std::size_t c = 0; c < track.size(); ++c) {
      const std::uint8_t stored = track[c].approach_mark;
      require(stored == 0 || writers_.count(static_cast<std::int64_t>(c)),
              "the approach mark " + std::to_string(stored) + " of track cell " + std::to_string(c) +
                  " is laid by no signal or station");
    }
    for (const auto& [cell, list] : writers_) {
      const std::uint8_t stored = track[static_cast<std::size_t>(cell)].approach_mark;
      bool laid = false;
      for (std::size_t w : list) {
        if (value_at(w, cell) == stored)
          laid = true;
        else
          ++blocks_[w];
      }
      require(laid, "the approach mark " + std::to_string(stored) + " of track cell " + std::to_string(cell) +
                        " is laid by none of the lines that mark it");
    }
  }

  /// `first` must come before `second`.
  void precede(std::size_t first, std::size_t second) {
    before_[second].push_back(first);
    ++followers_[first];
  }

  std::vector<TrainLine> run() {
    std::priority_queue<std::size_t> ready;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      if (free_to_go_last(i)) ready.push(i);
    }
    std::vector<TrainLine> reversed;
    std::vector<bool> placed(objects_.size(), false);
    while (!ready.empty()) {
      const std::size_t i = ready.top();
      ready.pop();
      if (placed[i]) continue;  // freed twice
      placed[i] = true;
      reversed.push_back(objects_[i].line);
      for (std::size_t freed : place(i)) {
        if (!placed[freed] && free_to_go_last(freed)) ready.push(freed);
      }
    }
    require(reversed.size() == objects_.size(),
            "the approach marks and station cells ask for an order of the train lines that contradicts itself");
    return {reversed.rbegin(), reversed.rend()};
  }

 private:
  std::uint8_t value_at(std::size_t object, std::int64_t cell) const {
    for (const auto& [c, v] : objects_[object].marks) {
      if (c == cell) return v;
    }
    return 0;
  }
  bool free_to_go_last(std::size_t i) const { return blocks_[i] == 0 && followers_[i] == 0; }

  /// Places i after the rest; returns the lines whose conditions it eased.
  std::vector<std::size_t> place(std::size_t i) {
    std::vector<std::size_t> eased;
    for (const auto& [cell, value] : objects_[i].marks) {
      if (!covered_.insert(cell).second) continue;
      // Lines writing another value here are now overwritten by i.
      const std::uint8_t mine = value;
      for (std::size_t w : writers_.at(cell)) {
        if (w != i && value_at(w, cell) != mine) {
          --blocks_[w];
          eased.push_back(w);
        }
      }
    }
    for (std::size_t p : before_[i]) {
      --followers_[p];
      eased.push_back(p);
    }
    return eased;
  }

  const std::vector<TrainObject>& objects_;
  std::vector<int> blocks_;     ///< marks it lays with another value than stored, not yet covered
  std::vector<int> followers_;  ///< lines that must follow it, not yet placed
  std::vector<std::vector<std::size_t>> before_;
  std::map<std::int64_t, std::vector<std::size_t>> writers_;
  std::set<std::int64_t> covered_;
};

}  // namespace

std::vector<TrainLine> order_train(std::vector<TrainObject> objects, const std::vector<TrackCell>& track) {
  ReverseOrder order(objects, track);
  std::optional<std::size_t> previous_station;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const TrainObject& o = objects[i];
    if (o.before >= 0) order.precede(i, static_cast<std::size_t>(o.before));
    if (std::holds_alternative<StationLine>(o.line)) {
      // Stations take header entries in file order.
      if (previous_station) order.precede(*previous_station, i);
      previous_station = i;
    }
  }
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (!objects[i].last) continue;
    for (std::size_t j = 0; j < objects.size(); ++j) {
      if (j != i) order.precede(j, i);
    }
  }
  return order.run();
}

}  // namespace sb::decompiler
