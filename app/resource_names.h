// Names of the wizard's own resources in resources/setup.rc.
#pragma once

inline constexpr char kSidePictureResource[] = "SIDEPICTURE";
inline constexpr char kChangeGlyphResource[] = "CHANGEGLYPH";
inline constexpr char kApplicationIconResource[] = "MAINICON";
