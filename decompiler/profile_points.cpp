#include "decompiler/profile_points.h"

#include <algorithm>

namespace sb::decompiler {
namespace {

/// Builds the points while tracking the fill index and the value in force.
class ProfileBuilder {
 public:
  explicit ProfileBuilder(std::int64_t last_point_cell) : limit_(last_point_cell) {}

  /// The first point, at cell 0: it writes nothing.
  void start(std::uint8_t value) { add(0, value); }

  /// Makes `value` the one in force when the fill reaches `cell`.
  void change_at(std::int64_t cell, std::uint8_t value) {
    if (cell <= limit_) {
      add(cell, value);
      return;
    }
    // Beyond the last cell a point may take, each point writes one cell.
    advance_to(cell - 1);
    add(limit_, value);
  }

  /// Ends with the fill at `cell` and `value` in force.
  void finish_at(std::int64_t cell, std::uint8_t value) {
    if (fill_ < cell) {
      change_at(cell, value);
    } else if (current_ != value) {
      add(0, value);  // a point at cell 0 writes nothing
    }
  }

  std::uint8_t current() const { return current_; }
  std::vector<FieldPoint> take() { return std::move(points_); }

 private:
  void add(std::int64_t cell, std::uint8_t value) {
    points_.push_back({cell, value});
    if (cell > 0) fill_ = std::max(fill_ + 1, cell);
    current_ = value;
  }
  /// Writes the cells up to `cell` - 1 with the value in force.
  void advance_to(std::int64_t cell) {
    while (fill_ < cell) add(std::min(cell, limit_), current_);
  }

  std::int64_t limit_;
  std::vector<FieldPoint> points_;
  std::int64_t fill_ = 0;
  std::uint8_t current_ = 0;
};

std::int64_t written_length(const std::vector<std::uint8_t>& fields) {
  std::int64_t n = static_cast<std::int64_t>(fields.size());
  while (n > 0 && fields[static_cast<std::size_t>(n - 1)] == 0) --n;
  return n;
}

}  // namespace

std::vector<FieldPoint> profile_points(const std::vector<std::uint8_t>& fields, bool closed) {
  const std::int64_t upper = static_cast<std::int64_t>(fields.size()) - 1;
  const std::int64_t closing_end = std::max<std::int64_t>(upper - 2, 1);
  std::int64_t written = written_length(fields);
  if (closed) written = std::max(written, closing_end);
  if (written == 0) return {};

  auto field = [&](std::int64_t c) { return fields[static_cast<std::size_t>(c)]; };
  ProfileBuilder b(upper - 2);
  b.start(field(0));
  // Cells the points write; the closing fill writes from its start on.
  std::int64_t by_points = written;
  if (closed) {
    by_points = written - 1;
    if (written == closing_end) {
      while (by_points > 0 && field(by_points - 1) == field(written - 1)) --by_points;
    }
  }
  for (std::int64_t c = 1; c < by_points; ++c) {
    if (field(c) != b.current()) b.change_at(c, field(c));
  }
  // After a stop the value in force was never written: the last one stands in.
  const std::uint8_t final_value = closed ? field(written - 1) : b.current();
  b.finish_at(by_points, final_value);
  return b.take();
}

std::vector<std::uint8_t> replay_profile(const std::vector<FieldPoint>& points, std::size_t cells, bool closed,
                                         std::uint8_t initial) {
  std::vector<std::uint8_t> out(cells, 0);
  std::size_t fill = 0;
  std::uint8_t current = initial;
  auto write = [&] {
    if (fill < out.size()) out[fill] = current;
    ++fill;
  };
  for (const FieldPoint& p : points) {
    if (p.cell > 0) {
      do write();
      while (fill < static_cast<std::size_t>(p.cell));
    }
    current = p.field;
  }
  if (closed) {
    const std::size_t end = cells >= 3 ? cells - 3 : 1;
    do write();
    while (fill < end);
  }
  return out;
}

}  // namespace sb::decompiler
