// text_cursor.h: the not-yet-consumed rest of a UTF-8 input.
//
// A cursor is a view into the caller's text and a byte offset from its
// start; it neither copies nor owns the text, which must outlive it. The
// offset always lies on a character boundary: rules advance it only by the
// byte length of what they matched. Saving a position is reading
// `position()`; putting the cursor back is `restore()`.
#pragma once

#include <cassert>
#include <cstddef>
#include <string_view>

namespace datafala {

class TextCursor {
 public:
  explicit TextCursor(std::string_view input, std::size_t position = 0) : input_(input), position_(position) {
    assert(position <= input.size());
  }

  std::string_view input() const { return input_; }
  std::size_t position() const { return position_; }
  std::string_view rest() const { return input_.substr(position_); }
  bool at_end() const { return position_ == input_.size(); }

  void advance(std::size_t bytes) {
    assert(bytes <= input_.size() - position_);
    position_ += bytes;
  }
  void restore(std::size_t position) {
    assert(position <= input_.size());
    position_ = position;
  }

 private:
  std::string_view input_;
  std::size_t position_;
};

}  // namespace datafala
