/*
 * Computes the gauge's rectangles; the bar's top rises with percent.
 */
#include "game/jauge.h"

DessinJauge dessinJauge(int w, int h, int percent)
{
    return {{0, 0, w, h}, {2, h + 2 - (h * percent) / 100, w - 2, h - 2}};
}
