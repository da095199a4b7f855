#pragma once

// Class numbers for the lines of two compared files: equal for lines with
// the same bytes, 0 for the blank ones (nothing but blanks and control
// characters), which all match each other. One open table of hashes, eight
// bytes a slot, instead of a node for every line.

#include "inspect/comparedtext.h"

#include <vector>

// The number of classes.
int ClassifyComparedLines(const ComparedText& first, const ComparedText& second, std::vector<int>& firstClasses,
                          std::vector<int>& secondClasses);
