#pragma once

#include <QtGlobal>

#include <functional>

// What a job run is asked to do with the generated job.
enum JobMode : int
{
    JOB_START = 1, // stream the job to the machine
    JOB_SEND = 2, // upload the job as a named file
    JOB_SAVE = 3, // write a G-code file
    JOB_PREVIEW = 4, // open the preview dialog
    JOB_SINK = 5, // hand the G-code to a caller's sink
    JOB_GCODE_VIEW = 6, // fill the control layout's G-code list
};

// Where mode 5 hands the G-code: the total length first, then consecutive
// chunks, then the end. Owned by the caller; each callback may be empty.
struct JobSink
{
    std::function<void(qint64 totalBytes)> begin;
    std::function<void(const char* bytes, qint64 length)> write;
    std::function<void()> end;
};

struct JobRequest
{
    int mode = 0;
    JobSink* sink = nullptr; // mode 5 only; may be null
};
