#include "decompiler/train_order.h"

#include <map>
#include <optional>
#include <string>

#include "decompiler/refusal.h"

namespace sb::decompiler {
namespace {

struct Writer {
  std::size_t object = 0;
  std::uint8_t value = 0;
};

using Predecessors = std::vector<std::vector<std::size_t>>;

/// For every cell that several lines mark, one line laying the stored value
/// must come after every line laying another.
void mark_constraints(const std::vector<TrainObject>& objects, const std::vector<TrackCell>& track,
                      Predecessors& before) {
  std::map<std::int64_t, std::vector<Writer>> writers;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    for (const auto& [cell, value] : objects[i].marks) writers[cell].push_back({i, value});
  }
  for (std::size_t c = 0; c < track.size(); ++c) {
    const std::uint8_t stored = track[c].approach_mark;
    require(stored == 0 || writers.count(static_cast<std::int64_t>(c)),
            "the approach mark " + std::to_string(stored) + " of track cell " + std::to_string(c) +
                " is laid by no signal or station");
  }
  for (const auto& [cell, list] : writers) {
    const std::uint8_t stored = track[static_cast<std::size_t>(cell)].approach_mark;
    // The last writer of the stored value in the conventional order wins.
    const Writer* winner = nullptr;
    for (const Writer& w : list) {
      if (w.value == stored) winner = &w;
    }
    require(winner != nullptr, "the approach mark " + std::to_string(stored) + " of track cell " +
                                   std::to_string(cell) + " is laid by none of the lines that mark it");
    for (const Writer& w : list) {
      if (w.value != stored) before[winner->object].push_back(w.object);
    }
  }
}

class Orderer {
 public:
  Orderer(const std::vector<TrainObject>& objects, const Predecessors& before)
      : objects_(objects), before_(before), state_(objects.size(), kNew) {}

  std::vector<TrainLine> run() {
    for (std::size_t i = 0; i < objects_.size(); ++i) visit(i);
    return std::move(out_);
  }

 private:
  enum State { kNew, kVisiting, kDone };

  void visit(std::size_t i) {
    if (state_[i] == kDone) return;
    require(state_[i] == kNew, "the approach marks and station cells ask for an order of the train lines "
                               "that contradicts itself");
    state_[i] = kVisiting;
    for (std::size_t p : before_[i]) visit(p);
    state_[i] = kDone;
    out_.push_back(objects_[i].line);
  }

  const std::vector<TrainObject>& objects_;
  const Predecessors& before_;
  std::vector<State> state_;
  std::vector<TrainLine> out_;
};

}  // namespace

std::vector<TrainLine> order_train(std::vector<TrainObject> objects, const std::vector<TrackCell>& track) {
  Predecessors before(objects.size());
  mark_constraints(objects, track, before);
  std::optional<std::size_t> previous_station;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const TrainObject& o = objects[i];
    if (o.before >= 0) before[static_cast<std::size_t>(o.before)].push_back(i);
    if (std::holds_alternative<StationLine>(o.line)) {
      // Stations take header entries in file order.
      if (previous_station) before[i].push_back(*previous_station);
      previous_station = i;
    }
  }
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (!objects[i].last) continue;
    for (std::size_t j = 0; j < objects.size(); ++j) {
      if (j != i) before[i].push_back(j);
    }
  }
  return Orderer(objects, before).run();
}

}  // namespace sb::decompiler
