// The chart library draws the optimisation chart with QtGui only (no widgets).
