#pragma once

#include <vector>

#include "mupdf/context.h"

// The one walk of the page tree: the viewer and the page operations both number pages by it,
// so page n means the same page everywhere.
namespace pv::pdf {

// A page tree can nest this deep before we stop trusting it; real trees are a few levels deep.
inline constexpr int kMaxPageTreeDepth = 64;

// Resources, MediaBox, CropBox and Rotate: what a page inherits from its page tree.
inline constexpr int kInheritedCount = 4;
pdf_obj* inheritedKey(int which);
inline constexpr int kInheritedMediaBox = 1;
inline constexpr int kInheritedRotate = 3;

// A page as the page tree holds it.
struct TreePage {
  int num;        // its object number; 0 for a page written straight into /Kids
  pdf_obj* dict;  // kept; null when the entry is not a dictionary (a page we show blank)
  pdf_obj* inherited[kInheritedCount];   // kept: nearest ancestor's value of each key, or null
  int inheritedFrom[kInheritedCount];    // the object number of that ancestor, 0 when direct
};

struct PageTree {
  std::vector<TreePage> pages;  // in the order of the tree
  std::vector<int> innerNodes;  // object numbers of the tree's inner nodes
};

// Walks the tree from the catalog down, handing each inner node's inheritable values down, so
// that a page inherits from the tree it is found in whatever its own /Parent says. Every entry
// of /Kids that is not an inner node is a page, a dictionary or not. A page may appear twice; an
// inner node reached twice (a cycle or a shared subtree) or nesting past kMaxPageTreeDepth
// means the tree cannot be trusted. When a damaged object makes MuPDF repair the file during
// the walk, the repaired file is walked again.
// Raises Error::Kind::Parse for such a tree or a catalog without one.
PageTree readPageTree(fz_context* ctx, pdf_document* doc);

// Drops what the tree's pages keep.
void releasePageTree(fz_context* ctx, PageTree& tree);

// Whether `node` is an inner node of the page tree rather than a page.
int isInnerNode(fz_context* ctx, pdf_obj* node);

}  // namespace pv::pdf
