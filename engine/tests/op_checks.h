#pragma once

// Checks shared by the tests of the page tools: soundness of a written PDF, the kind of error an
// operation raises, and the text of content streams.
#include <gtest/gtest.h>
#include <qpdf/QPDFObjectHandle.hh>

#include <functional>
#include <string>

#include "pdf_fixtures.h"
#include "pv/error.h"

namespace pv::test {

inline void expectSound(const Bytes& result) {
  std::string report;
  EXPECT_TRUE(passesQpdfCheck(result, &report)) << report;
  const std::string text(result.begin(), result.end());
  EXPECT_NE(text.find("/ObjStm"), std::string::npos) << "objects go into object streams";
}

inline Error::Kind kindOf(const std::function<void()>& fn, std::string* message = nullptr) {
  try {
    fn();
  } catch (const Error& error) {
    if (message) *message = error.what();
    return error.kind();
  }
  ADD_FAILURE() << "no pv::Error raised";
  return Error::Kind::Internal;
}

// A stream's data, decoded.
inline std::string streamText(QPDFObjectHandle stream) {
  const auto data = stream.getStreamData(qpdf_dl_all);
  return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

}  // namespace pv::test
