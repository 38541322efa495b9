/*
 * Builds the files dialog and the live one, each holding a reference back to this pair.
 */
#include "compose/composite/ColorComposites.h"

ColorComposites::ColorComposites() : m_files(false, *this), m_live(true, *this) {}
