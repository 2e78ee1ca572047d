#pragma once

#include <exception>

#include "pv/error.h"

namespace pv::ops {

// qpdf reports damage found while reading objects, changing pages and writing as exceptions of
// its own; callers get them as Error::Kind::Parse.
template <typename Fn>
auto qpdfErrorsAsParse(Fn&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (const Error&) {
    throw;
  } catch (const std::exception& error) {
    throw Error(Error::Kind::Parse, error.what());
  }
}

}  // namespace pv::ops
