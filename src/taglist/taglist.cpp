#include "taglist/taglist.h"

void TagList::Create(std::size_t capacity) {
  entries.assign(capacity, std::string_view());
  tagged.assign(capacity, 0);
  fileBytes.reset();
  texts.clear();
}

void TagList::Set(std::size_t i, std::string_view text) {
  if (text == kPlaceholder) {
    entries[i - 1] = kPlaceholder;
    return;
  }
  if (text.empty()) {
    entries[i - 1] = std::string_view();
    return;
  }
  entries[i - 1] = texts.emplace_back(text);
}
