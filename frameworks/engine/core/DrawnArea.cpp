/*
 * Estimates the pixels a drawer fills per frame and charges them to the current load's budget,
 * capping each piece at the window's size.
 */
#include "core/DrawnArea.h"

#include <algorithm>
#include <limits>

#include "core/Director.h"
#include "core/LoadBudget.h"

namespace ge {

double screenPixels() {
    constexpr double kNoWindow = 1920.0 * 1080.0;
    Director* director = Director::getInstance();
    if (!director) return kNoWindow;
    const Size size = director->getWinSizeInPixels();
    const double pixels = double(size.width) * double(size.height);
    // Written so that a NaN size also falls back.
    return pixels >= 1.0 ? pixels : kNoWindow;
}

bool drawnAreaFits(double pieces, double pixelsEach) {
    if (!LoadBudget::inLoad()) return true;
    if (!(pieces > 0.0) || !(pixelsEach > 0.0)) return true;
    // On a 1000 x 500 window, 10 pieces of 2000000 pixels charge 5000000.
    const double area = pieces * std::min(pixelsEach, screenPixels());
    constexpr size_t kMost = std::numeric_limits<size_t>::max();
    const size_t charged = area < double(kMost) ? static_cast<size_t>(area) : kMost;
    return LoadBudget::charge(LoadBudget::Kind::DrawnArea, charged);
}

}  // namespace ge
