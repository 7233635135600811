// Which lines of a tag file are sayings, and when two sayings are the same: ignoring case and the
// blanks at their ends, in whatever encoding their files are. The commands add, dups, stats and
// import all compare sayings this way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

// The line without the blanks (and NULs) at its ends.
std::string_view TrimmedSaying(std::string_view line);

// True for a line that is a saying: not blank, not the placeholder "?", not the banner line
// the editor writes at the top of a new file.
bool IsSaying(std::string_view line);

// Appends the saying's key: the text without blanks at its ends, each character as its case
// fold, in UTF-8. Two sayings are the same when their keys are.
void AppendSayingKey(std::string& out, std::string_view saying, Encoding encoding);
std::string SayingKey(std::string_view saying, Encoding encoding);

// A place of a saying: the file's index among those searched and the line's number (from 1).
struct SayingPlace {
  uint32_t file = 0;
  uint32_t line = 0;
  bool operator==(const SayingPlace&) const = default;
  auto operator<=>(const SayingPlace&) const = default;
};

// Lines to look for repeats in: a tag file's, or any others.
struct SayingLines {
  std::size_t lines = 0;
  Encoding encoding = Encoding::kCp437;
  std::function<std::string_view(std::size_t line)> line;  // from 1; called on several threads
};

// Every saying that stands more than once among the sayings (IsSaying) of the files: groups of
// the places where each stands, in the files' order and then by line, the groups in the order of
// their first places. They are held in eight bytes for each saying of the files (a 32-bit hash
// of its key and its line; sayings whose hashes agree are told apart by their keys), so that a
// file of short lines is searched within the file + 24 bytes a line. The files must hold fewer
// than 2^32 lines in all.
class Repeats {
 public:
  // A place of a saying in the files, for each saying of them: the hash of its key and its
  // line, counted from 0 over all the files.
  struct Entry {
    uint32_t hash = 0;
    uint32_t line = 0;
  };
  // One group: its places, read by index or in order.
  class Group {
   public:
    Group(const Repeats& repeats, std::size_t first, std::size_t count)
        : repeats_(&repeats), first_(first), count_(count) {}
    std::size_t size() const { return count_; }
    SayingPlace operator[](std::size_t k) const {
      return repeats_->PlaceOf(repeats_->entries_[first_ + k].line);
    }
    SayingPlace front() const { return (*this)[0]; }
    class Iterator {
     public:
      Iterator(const Group& group, std::size_t k) : group_(&group), k_(k) {}
      SayingPlace operator*() const { return (*group_)[k_]; }
      Iterator& operator++() {
        ++k_;
        return *this;
      }
      bool operator==(const Iterator& other) const { return k_ == other.k_; }

     private:
      const Group* group_;
      std::size_t k_;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, count_}; }

   private:
    const Repeats* repeats_;
    std::size_t first_, count_;
  };
  class Iterator {
   public:
    Iterator(const Repeats& repeats, std::size_t g) : repeats_(&repeats), g_(g) {}
    Group operator*() const { return (*repeats_)[g_]; }
    Iterator& operator++() {
      ++g_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return g_ == other.g_; }

   private:
    const Repeats* repeats_;
    std::size_t g_;
  };

  std::size_t size() const { return groups_.size(); }
  bool empty() const { return groups_.empty(); }
  Group operator[](std::size_t g) const { return {*this, groups_[g].first, groups_[g].count}; }
  Iterator begin() const { return {*this, 0}; }
  Iterator end() const { return {*this, groups_.size()}; }

 private:
  friend Repeats FindRepeats(const std::vector<SayingLines>& files);
  struct Run {
    uint32_t first = 0, count = 0;  // of entries_
  };
  SayingPlace PlaceOf(uint32_t line) const;

  std::vector<Entry> entries_;  // by bucket, each sorted so a group is a run, places in order
  std::vector<Run> groups_;     // in the order of their first places
  std::vector<uint64_t> linesBefore_;  // the lines of the files before each
};

Repeats FindRepeats(const std::vector<SayingLines>& files);
