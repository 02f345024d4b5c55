// Bytes kept in room taken once: what is appended reads back whatever the
// growth, copies and moves in between, and the large blocks the route plan
// lives in are usable to their last byte.

#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "model/byte_room.h"
#include "model/grid.h"
#include "platform/large_memory.h"

namespace sb {
namespace {

/// Counts what passes through, to see which resource a room takes from.
class CountingMemory final : public std::pmr::memory_resource {
 public:
  int live = 0;

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    ++live;
    return std::pmr::new_delete_resource()->allocate(bytes, alignment);
  }
  void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
    --live;
    std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}

TEST(ByteRoom, AppendsAcrossGrowthInPiecesOfEveryKind) {
  CountingMemory memory;
  {
    ByteRoom room(&memory);
    std::string expected;
    for (std::size_t n = 0; n < 300; ++n) {
      const std::string piece = pattern(n % 37);
      if (n % 5 == 0) {
        room.append_zeros(n % 11);
        expected.append(n % 11, '\0');
      } else if (n % 3 == 0) {
        std::memcpy(room.room_for(piece.size()), piece.data(), piece.size());
        room.grow(piece.size());
        expected += piece;
      } else {
        room.append(piece);
        expected += piece;
      }
    }
    ASSERT_EQ(room.view(), expected);
    room.shrink_to(100);
    EXPECT_EQ(room.view(), expected.substr(0, 100));
    EXPECT_EQ(memory.live, 1);
  }
  EXPECT_EQ(memory.live, 0);  // every block given back
}

TEST(ByteRoom, ReservedRoomIsWrittenWithoutMovingTheBytes) {
  ByteRoom room;
  room.reserve(1000);
  const char* start = room.room_for(0);
  for (int i = 0; i < 100; ++i) {
    const std::string piece = pattern(10);
    std::memcpy(room.room_for(10), piece.data(), 10);
    room.grow(10);
  }
  EXPECT_EQ(room.data(), start);
  EXPECT_EQ(room.size(), 1000u);
}

TEST(ByteRoom, CopiesAreApartAndMovesLeaveTheSourceEmpty) {
  ByteRoom a;
  a.append(pattern(5000));
  ByteRoom b = a;
  b.append("x");
  EXPECT_EQ(a.view(), pattern(5000));
  EXPECT_EQ(b.size(), 5001u);
  ByteRoom c = std::move(b);
  EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move): a moved room is empty, not broken
  b.append("again");
  EXPECT_EQ(b.view(), "again");
  c = a;
  EXPECT_EQ(c.view(), a.view());
  a = std::move(c);
  EXPECT_EQ(a.view(), pattern(5000));
  const ByteRoom& same = a;
  a = same;  // assigned to itself, it keeps its bytes
  EXPECT_EQ(a.view(), pattern(5000));
}

TEST(LargeMemory, LargeBlocksAreWholeLargePagesAndUsableToTheEnd) {
  std::pmr::memory_resource* memory = large_memory();
  for (const std::size_t bytes : {std::size_t{100}, std::size_t{3} << 20, (std::size_t{10} << 20) + 7}) {
    auto* block = static_cast<unsigned char*>(memory->allocate(bytes, 1));
    ASSERT_NE(block, nullptr);
#ifndef _WIN32  // Windows serves every block from the usual heap
    if (bytes >= (std::size_t{4} << 20)) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (std::size_t{2} << 20), 0u) << bytes;
    }
#endif
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[bytes - 1], 0xA5);
    memory->deallocate(block, bytes, 1);
  }
}

TEST(LargeMemory, HoldsTheBytesOfTheLargestRoutePlan) {
  GridHalf half;
  constexpr std::size_t kPoints = 1'000'001;
  half.reserve(kPoints);
  for (std::size_t i = 0; i < kPoints; ++i) half.push_back({ValueKind::kReal, static_cast<double>(i) * 0.5});
  ByteRoom room(large_memory());
  room.append(half.stored_bytes());
  ASSERT_EQ(room.size(), kPoints * 10);
  EXPECT_EQ(room.view(), half.stored_bytes());
  EXPECT_EQ(half[kPoints - 1].value, static_cast<double>(kPoints - 1) * 0.5);
}

}  // namespace
}  // namespace sb
