// Where the picture goes on a printed page, as a plain computation so it can be checked
// on any page size without a printer.
#pragma once

struct PrintTarget {
  int width = 0;   // the rectangle runs from (0, 0) to (width, height), right and bottom
  int height = 0;  // edges exclusive, at the top-left corner of the printable area
};

// A page wider than the picture gets it at the full page width, the height scaled by the
// same factor and cut to the page height; a page no wider gets it at one printer pixel per
// picture pixel. The factor and the scaled height are 32-bit floats, cut toward zero, so
// the rectangle is the same on every machine. Empty for an empty picture.
PrintTarget PrintRectangle(int picture_width, int picture_height, int page_width, int page_height);
