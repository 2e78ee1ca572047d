#pragma once

#include <optional>
#include <string>

#include "pv/bytes.h"

namespace pv {

// What the metadata panel shows of a document.
struct MetadataInfo {
  // The information dictionary's texts, trimmed; absent when missing or blank.
  std::optional<std::string> title, author, subject, keywords, creator, producer;
  // CreationDate and ModDate as UTC times ("2025-03-01T14:30:00Z"); absent when missing or not
  // a PDF date.
  std::optional<std::string> created, modified;
  bool hasXmp = false;          // the catalog has /Metadata
  bool hasAttachments = false;  // embedded files, /AF, or file-attachment annotations
  bool hasJavaScript = false;   // document JavaScript in the name tree
  bool hasAutoActions = false;  // /OpenAction or /AA on the catalog, a page or an annotation
};

// The four fields the panel edits.
struct MetadataForm {
  std::string title, author, subject, keywords;
};

// These operations refuse an encrypted document (Error::Kind::Encrypted) and, unlike every
// other operation, never stamp Producer, Creator or dates of their own.

// Reads the panel's view of `pdf`. Raises Parse for damage or an entry that is not text.
MetadataInfo readMetadata(ByteView pdf);

// `pdf` without the nine standard information entries (other entries stay) and without its
// XMP stream. `deep` also removes embedded files, document JavaScript, /AF, automatic actions
// and file-attachment annotations.
Bytes removeMetadata(ByteView pdf, bool deep);

// `pdf` with Title, Author and Subject set from the form (trimmed; empty deletes the entry),
// Keywords from the form's comma-separated items joined by spaces, ModDate `now` (a PDF date;
// empty for the current time), and the XMP stream removed so that no second copy contradicts
// the new values.
Bytes writeMetadata(ByteView pdf, const MetadataForm& form, const std::string& now = {});

// A PDF date ("D:20250301153000+01'00'") as a UTC time ("2025-03-01T14:30:00Z"); nothing when
// it is not one.
std::optional<std::string> parsePdfDate(const std::string& date);

}  // namespace pv
