#pragma once

// Progress sink of the medial engine. Update receives the overall completed
// fraction (0..1) and returns true when the caller wants the work to stop.
// Implementations are owned by the caller, hence no virtual destructor.
class MedialProgressCB
{
public:
    virtual bool Update(float fraction) = 0;

protected:
    ~MedialProgressCB() = default;
};
