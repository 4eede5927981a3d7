#include "platform-linux/SideImages.h"

#include <algorithm>
#include <cmath>

namespace ge {

SideImageFrames computeSideImageFrames(double screenWidth, double screenHeight) {
    SideImageFrames frames;
    // The on-screen width of the design and the margin on each side; the
    // float roundings match the frames the layout has always produced.
    const float contentWidth = static_cast<float>(screenHeight / SideImageFrames::kDesignHeight *
                                                  SideImageFrames::kDesignWidth);
    const float margin = static_cast<float>((screenWidth - contentWidth) * 0.5);
    if (!(margin > 10.0f)) return frames;

    const float minimumWidth = static_cast<float>(screenHeight / SideImageFrames::kDesignHeight *
                                                  SideImageFrames::kMinimumWidth);
    const int width = static_cast<int>(std::max(minimumWidth, margin));
    const float leftX = minimumWidth > margin ? std::ceil(margin - minimumWidth) : 0.0f;
    const int rightX = static_cast<int>(contentWidth + margin) - 1;

    frames.shown = true;
    frames.left = Rect(leftX, 0.0f, static_cast<float>(width + 1), static_cast<float>(screenHeight));
    frames.right = Rect(static_cast<float>(rightX), 0.0f, static_cast<float>(width),
                        static_cast<float>(screenHeight));
    return frames;
}

}  // namespace ge
