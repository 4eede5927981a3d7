#pragma once
// Writes frames of the view's surface as PNG files named frame-NNNNN.png: every
// k-th frame, and the last one when the run ends.
#include <string>

namespace ge {
class EglView;
}

class FrameCapture {
public:
    // An empty folder captures nothing.
    FrameCapture(ge::EglView* view, std::string folder, int every);

    // Creates the folder; false (logged) when it cannot be made.
    bool prepare();
    // After each frame.
    void frameDone(int frame);
    // After the run: writes the last frame unless it was written already.
    void finish(int lastFrame);
    // Whether a frame could not be written.
    bool failed() const { return _failed; }

private:
    void write(int frame);

    ge::EglView* _view;
    std::string _folder;
    int _every;
    int _lastWritten = 0;
    bool _failed = false;
};
