#pragma once

// The height of a closed one-line drop-down list with images in the
// default font: the strips and controls of all four panes are sized from it.
int MeasureComboHeight();
