#pragma once
// Records what the measurement change hub announces (what reaches the application's
// hook), with the detail decoded by code, for as long as it lives. Of recorders alive
// at once only the newest records, into the one shared list it starts empty.

#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasurementHooks.h"

#include <vector>

struct HeardChange
{
    int code = -1;
    QWidget* window = nullptr;
    MeasureChangeInfo info;          // codes 11 (with a detail), 12, 13, 16, 20, 25
    std::vector<int> indices;        // info's positions, copied
    MeasureIndexPair pair;           // codes 6 and 8
    int index = -100;                // codes 5, 7 and 9
};

class HubRecorder
{
public:
    HubRecorder()
    {
        Heard().clear();
        Recorders().push_back(this);
    }
    ~HubRecorder() { std::erase(Recorders(), this); }
    HubRecorder(const HubRecorder&) = delete;
    HubRecorder& operator=(const HubRecorder&) = delete;

    static std::vector<HeardChange>& Heard()
    {
        static std::vector<HeardChange> heard;
        return heard;
    }
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const HeardChange& h : Heard())
            codes.push_back(h.code);
        return codes;
    }
    void Clear() { Heard().clear(); }

private:
    static std::vector<HubRecorder*>& Recorders()
    {
        static std::vector<HubRecorder*> recorders;
        return recorders;
    }
    void Record(int code, QWidget* window, const void* detail)
    {
        if (Recorders().empty() || Recorders().back() != this)
            return;
        HeardChange h;
        h.code = code;
        h.window = window;
        switch (code) {
        case MC_OBJECT_REMOVED:
        case MC_RESULTS:
        case MC_PROPERTY:
        case MC_LABELS:
        case MC_DECIMALS:
        case MC_VALUES:
            if (detail) {
                h.info = *static_cast<const MeasureChangeInfo*>(detail);
                if (h.info.indices)
                    h.indices.assign(h.info.indices, h.info.indices + h.info.count);
                h.info.indices = nullptr;
            }
            break;
        case MC_LAYER_REMOVED:
        case MC_CURRENT_LAYER:
            if (detail)
                h.pair = *static_cast<const MeasureIndexPair*>(detail);
            break;
        case MC_LAYER_ADDED:
        case MC_LAYER_VISIBILITY:
        case MC_ZORDER:
            if (detail)
                h.index = *static_cast<const int*>(detail);
            break;
        default:
            break;
        }
        Heard().push_back(h);
    }

    MeasurementChangeListener m_listener{
        [this](int code, QWidget* window, const void* detail) { Record(code, window, detail); }};
};
