// Whether huge pages pay, as the system's files tell it: only a balloon that reports free blocks
// of huge-page size to its host makes ordinary pages the better ones.
#include "files/memory_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(MemoryPagesTest, HugePagesPayUnlessABalloonReportsHugeBlocks) {
  const struct {
    const char* name;
    const char* order;     // page_reporting_order; nullptr: no free page reporting at all
    const char* features;  // of the balloon; nullptr: no balloon
    bool pay;
  } cases[] = {
      {"no free page reporting", nullptr, "0110010100", true},
      {"reporting of huge blocks, no balloon", "9", nullptr, true},
      {"a balloon that reports huge blocks", "9", "0110010100", false},
      {"a balloon that reports smaller blocks too", "5", "0000010000", false},
      {"a balloon without reporting", "9", "0110000100", true},
      {"reporting of blocks larger than a huge page", "10", "0110010100", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir sys;
    const fs::path root = sys.Path();
    if (c.order != nullptr) {
      fs::create_directories(root / "module/page_reporting/parameters");
      std::ofstream(root / "module/page_reporting/parameters/page_reporting_order")
          << c.order << "\n";
    }
    if (c.features != nullptr) {
      const fs::path device = root / "devices/virtio0";
      fs::create_directories(device);
      std::ofstream(device / "features") << c.features << "\n";
      fs::create_directories(root / "bus/virtio/drivers/virtio_balloon");
      fs::create_directory_symlink(device, root / "bus/virtio/drivers/virtio_balloon/virtio0");
    }
    EXPECT_EQ(HugePagesPayOn(root.string()), c.pay);
  }
}

}  // namespace
