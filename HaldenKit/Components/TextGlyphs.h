#pragma once

namespace HUI {

class Text;

// Measures and draws the text once offscreen as one line, so that its first frame on screen
// finds its glyphs loaded: the colour-emoji font decodes a picture per glyph and size the first
// time one is measured or drawn. The font stays referenced, so Qt's font cache keeps what was
// loaded.
void prepareGlyphs(const Text &text);

} // namespace HUI
