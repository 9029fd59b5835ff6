/*
 * Draws 2D overlays: a virtual space sized by the window's widening, clock and frame-rate text
 * built from 13 glyph display lists cut from a 4 x 4 atlas, and textured quads. BuildDigitGlyphs
 * must run first, since DrawGlyphText calls the lists it records in DigitGlyphs.
 */
#include "ui/Overlay.h"

#include "platform/Clock.h"
#include "resources/TextureCatalogue.h"
#include "scene/Scene.h"
#include "scene/ViewShape.h"
#include "settings/Settings.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstring>

DigitGlyphSet DigitGlyphs;

double OverlayWidth() { return 800.0 * ViewWidening(); }

int ClockTextX() { return static_cast<int>(OverlayWidth()) - 275; }

void BeginOverlay() {
  BeginOverlaySpace(OverlayWidth(), OverlayHeight, static_cast<int>(Settings.Width),
                    static_cast<int>(Settings.Height));
}

void BuildDigitGlyphs() {
  TextureEntry* atlas = LoadedScene.textures.Find("textures\\c.jpg");
  DigitGlyphs.atlasTexture = atlas ? atlas->textureName : 0;
  // Reserves 13 consecutive list names; list firstList + q draws the glyph of the character '0' +
  // q.
  DigitGlyphs.firstList = glGenLists(GlyphCount);
  glBindTexture(GL_TEXTURE_2D, DigitGlyphs.atlasTexture);
  for (int q = 0; q < GlyphCount; ++q) {
    const int column = q % 4;
    const int row = q / 4;
    const float s0 = column / 4.0f;
    // Cells go left to right, with rows counted down from the atlas top: q = 10 (':') is column 2,
    // row 2, so s runs 0.5 to 0.75 and t 0.25 to 0.5.
    const float t1 = 1.0f - row / 4.0f;
    glNewList(DigitGlyphs.firstList + q, GL_COMPILE);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t1 - 0.25f);
    glVertex2i(0, 0);
    glTexCoord2f(s0 + 0.25f, t1 - 0.25f);
    glVertex2i(GlyphSize, 0);
    glTexCoord2f(s0 + 0.25f, t1);
    glVertex2i(GlyphSize, GlyphSize);
    glTexCoord2f(s0, t1);
    glVertex2i(0, GlyphSize);
    glEnd();
    // Each list ends by moving one advance to the right, so consecutive glyphs sit 28 units apart.
    glTranslatef(GlyphAdvance, 0, 0);
    glEndList();
  }
}

void DrawGlyphText(int x, int y, const char* text) {
  glTranslatef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), 0);
  // Only the 13 glyph characters call a list: any other code would name a
  // display list that is not a glyph (or someone else's).
  signed char glyphs[128];
  GLsizei count = 0;
  for (const char* c = text; *c && count < static_cast<GLsizei>(sizeof glyphs); ++c) {
    const signed char code = static_cast<signed char>(*c);
    if (code >= '0' && code < '0' + GlyphCount)
      glyphs[count++] = code;
  }
  // With this base, the byte code of each character selects its list: '7' calls firstList + 7.
  glListBase(DigitGlyphs.firstList - '0');
  glCallLists(count, GL_BYTE, glyphs);
}

void DrawFps(int value) {
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glBindTexture(GL_TEXTURE_2D, DigitGlyphs.atlasTexture);
  char text[16];
  // A negative value prints a '-', which DrawGlyphText skips because it is not a glyph.
  snprintf(text, sizeof text, "%d", value);
  DrawGlyphText(4, 558, text);
}

int FormatClockText(int hour, int minute, int second, bool twelveHour, char out[16]) {
  // Noon counts as afternoon from the start. In 12-hour mode midnight becomes 12 (morning) and
  // hours 13 to 23 drop by 12, so 15:04:09 gives "03:04:09<" and 09:30:00 gives "09:30:00;".
  bool afternoon = hour == 12;
  if (twelveHour) {
    if (hour == 0) {
      hour = 12;
    } else if (hour > 12) {
      hour -= 12;
      afternoon = true;
    }
  }
  // Two digits each for values in range; the buffer holds anything an int
  // could print, so odd values are cut, never overflowed.
  char text[64];
  int n = snprintf(text, sizeof text, "%s%d:%s%d:%s%d%s", hour < 10 ? "0" : "", hour,
                   minute < 10 ? "0" : "", minute, second < 10 ? "0" : "", second,
                   twelveHour ? (afternoon ? "<" : ";") : "");
  // n is the length snprintf wanted to write; clamping it to 0..15 keeps the copy and the NUL
  // inside out's 16 bytes.
  if (n < 0)
    n = 0;
  if (n > 15)
    n = 15;
  memcpy(out, text, static_cast<size_t>(n));
  out[n] = 0;
  return n;
}

void DrawClock() {
  BeginOverlay();
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glEnable(GL_ALPHA_TEST);
  // An always-passing alpha function means the alpha test discards nothing.
  glAlphaFunc(GL_ALWAYS, 0);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);

  int hour = 0, minute = 0, second = 0;
  GetLocalTimeOfDay(&hour, &minute, &second);
  glBindTexture(GL_TEXTURE_2D, DigitGlyphs.atlasTexture);
  glColor4f(1, 1, 1, 1);

  char text[16];
  FormatClockText(hour, minute, second, Settings.TimeFormat, text);
  glEnable(GL_BLEND);
  DrawGlyphText(ClockTextX(), 2, text);
  EndOverlay();
}

void DrawCenteredQuad(float cx, float cy, float hw, float hh) {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(cx - hw, cy - hh);
  glTexCoord2f(1, 0);
  glVertex2f(cx + hw, cy - hh);
  glTexCoord2f(1, 1);
  glVertex2f(cx + hw, cy + hh);
  glTexCoord2f(0, 1);
  glVertex2f(cx - hw, cy + hh);
  glEnd();
}
