#pragma once

// The owner of the CLIPBOARD selection: holds a text and hands it to every client that asks,
// in one piece or, when large, incrementally (the INCR protocol of the ICCCM).

#include "x11.hpp"

#include <string>
#include <vector>

#include "common/result.hpp"

namespace vantorelle::tools {

class ClipboardOwner {
 public:
  /// Makes `text` the CLIPBOARD selection's content; fails when the server does not give us
  /// the selection. Requests are answered only from `serve` on.
  static Result<ClipboardOwner> take(Display* display, std::string text);

  /// Answers requests until another client takes the selection.
  void serve();

 private:
  struct Transfer {
    Window requestor;
    Atom property;
    Atom type;
    std::size_t sent;
  };

  ClipboardOwner(Display* display, std::string text);
  void answer(const XSelectionRequestEvent& request);
  bool send_text(Window requestor, Atom property, Atom type);
  void continue_transfer(const XPropertyEvent& event);

  Display* display_;
  std::string text_;
  Window window_;
  Time owned_since_ = CurrentTime;
  std::size_t chunk_;
  Atom clipboard_, targets_, timestamp_, incr_, utf8_, text_plain_, text_atom_;
  std::vector<Transfer> transfers_;
};

}  // namespace vantorelle::tools
