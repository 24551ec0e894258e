#pragma once
// Where a child window or dialog opens: centred in the main window's client area below the
// ribbon. left := (client width - outer width) div 2, top := (client height - outer height -
// ribbon height) div 2, each 0 when negative; div truncates toward zero.
namespace pelmora {

struct TChildPosition {
    int Left;
    int Top;
};

inline TChildPosition ChildWindowPosition(int mainClientWidth, int mainClientHeight, int ribbonHeight, int outerWidth,
                                          int outerHeight)
{
    int left = (mainClientWidth - outerWidth) / 2;
    int top = (mainClientHeight - outerHeight - ribbonHeight) / 2;
    return {left < 0 ? 0 : left, top < 0 ? 0 : top};
}

}  // namespace pelmora
