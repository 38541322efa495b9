// Every hook and service table the parts of the program meet through is filled by
// the program's own start-up, in each edition: an entry left empty is a road that
// is dead in the program however well its tests pass. The few entries that are
// rightly empty in an edition stand in one list below, each with its reason; such
// an entry that becomes set fails too, so that the list stays true. The few that
// their owner fills as the user first makes it (the first live window, the first
// Manual Count) are walked once the test has made them.

#include "core/AutoSavePath.h"
#include "app/CameraSdks.h"
#include "core/ExitSignals.h"
#include "app/MainFrame.h"
#include "camera/CameraPane.h"
#include "app/ScopeApp.h"
#include "browse/BrowseHost.h"
#include "browse/FoldersPane.h"
#include "browse/prefs/PreferencesServices.h"
#include "capture/CameraUart.h"
#include "capture/RecordNaming.h"
#include "capture/SaveQueue.h"
#include "capture/TriggerOutput.h"
#include "compose/composite/ColorCompositeDlg.h"
#include "compose/jobs/MultiImageCommands.h"
#include "view/counting/CountResultList.h"
#include "imagefiles/SerFile.h"
#include "imagefiles/fits/FitsReader.h"
#include "imaging/DibGeometry.h"
#include "imageui/dialogs/FilterDialogs.h"
#include "histogram/HistogramPane.h"
#include "libs/velcor/core/Library.h"
#include "libs/velcor/velcor.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureChange.h"
#include "measure/panes/MeasureList.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/Shape.h"
#include "platform/CommandRouter.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "view/AutofocusDisplay.h"
#include "view/LiveCompositions.h"
#include "view/LiveWindowServices.h"
#include "view/OpenViews.h"
#include "view/ReportCommands.h"
#include "view/SaveServices.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/UndoHistory.h"
#include "view/ViewDialogs.h"
#include "view/ViewExtraCommands.h"
#include "view/UrImplPane.h"
#include "view/ViewEvents.h"
#include "view/ViewGreyCalibration.h"
#include "view/ViewOverlays.h"
#include "view/ViewServices.h"
#include "view/ViewTools.h"
#include "view/WindowHost.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The members of a table, walked without naming them: the number of members of
// an aggregate is the most initialisers it takes, and structured bindings reach
// them in their order.

struct AnyMember
{
    template <class T>
    operator T() const; // never defined: only asked about
};

template <class T, std::size_t... I>
constexpr bool TakesInitialisers(std::index_sequence<I...>)
{
    return requires { T{(void(I), AnyMember{})...}; };
}

template <class T, std::size_t N = 0>
constexpr std::size_t MemberCount()
{
    if constexpr (!TakesInitialisers<T>(std::make_index_sequence<N + 1>{}))
        return N;
    else
        return MemberCount<T, N + 1>();
}

template <class T>
struct IsStdFunction : std::false_type
{
};
template <class S>
struct IsStdFunction<std::function<S>> : std::true_type
{
};

// Whether a member is a hook (a function pointer or a std::function) and, if so,
// whether it is set.
struct HookState
{
    bool isHook = false;
    bool set = false;
};

template <class M>
HookState StateOf(const M& member)
{
    using T = std::remove_cvref_t<M>;
    if constexpr (IsStdFunction<T>::value)
        return {true, bool(member)};
    else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>)
        return {true, member != nullptr};
    else
        return {};
}

template <class T>
std::vector<bool> HooksOf(const T& table)
{
    constexpr std::size_t count = MemberCount<T>();
    std::vector<bool> hooks;
    const auto add = [&hooks](const auto&... members) {
        for (const HookState& s : {StateOf(members)...})
            if (s.isHook)
                hooks.push_back(s.set);
    };

    if constexpr (count == 1) {
        const auto& [m0] = table;
        add(m0);
    }
    else if constexpr (count == 2) {
        const auto& [m0,m1] = table;
        add(m0,m1);
    }
    else if constexpr (count == 3) {
        const auto& [m0,m1,m2] = table;
        add(m0,m1,m2);
    }
    else if constexpr (count == 4) {
        const auto& [m0,m1,m2,m3] = table;
        add(m0,m1,m2,m3);
    }
    else if constexpr (count == 5) {
        const auto& [m0,m1,m2,m3,m4] = table;
        add(m0,m1,m2,m3,m4);
    }
    else if constexpr (count == 6) {
        const auto& [m0,m1,m2,m3,m4,m5] = table;
        add(m0,m1,m2,m3,m4,m5);
    }
    else if constexpr (count == 7) {
        const auto& [m0,m1,m2,m3,m4,m5,m6] = table;
        add(m0,m1,m2,m3,m4,m5,m6);
    }
    else if constexpr (count == 8) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7);
    }
    else if constexpr (count == 9) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8);
    }
    else if constexpr (count == 10) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9);
    }
    else if constexpr (count == 11) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10);
    }
    else if constexpr (count == 12) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11);
    }
    else if constexpr (count == 13) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12);
    }
    else if constexpr (count == 14) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13);
    }
    else if constexpr (count == 15) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14);
    }
    else if constexpr (count == 16) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15);
    }
    else if constexpr (count == 17) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16);
    }
    else if constexpr (count == 18) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17);
    }
    else if constexpr (count == 19) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18);
    }
    else if constexpr (count == 20) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19);
    }
    else if constexpr (count == 21) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20);
    }
    else if constexpr (count == 22) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21);
    }
    else if constexpr (count == 23) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22);
    }
    else if constexpr (count == 24) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23);
    }
    else if constexpr (count == 25) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24);
    }
    else if constexpr (count == 26) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25);
    }
    else if constexpr (count == 27) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26);
    }
    else if constexpr (count == 28) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27);
    }
    else if constexpr (count == 29) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28);
    }
    else if constexpr (count == 30) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29);
    }
    else if constexpr (count == 31) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30);
    }
    else if constexpr (count == 32) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31);
    }
    else if constexpr (count == 33) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32);
    }
    else if constexpr (count == 34) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33);
    }
    else if constexpr (count == 35) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34);
    }
    else if constexpr (count == 36) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35);
    }
    else if constexpr (count == 37) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36);
    }
    else if constexpr (count == 38) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37);
    }
    else if constexpr (count == 39) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38);
    }
    else if constexpr (count == 40) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39);
    }
    else if constexpr (count == 41) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39,m40] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39,m40);
    }
    else if constexpr (count == 42) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39,m40,m41] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39,m40,m41);
    }
    else if constexpr (count == 43) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39,m40,m41,m42] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39,m40,m41,m42);
    }
    else if constexpr (count == 44) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39,m40,m41,m42,m43] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39,m40,m41,m42,m43);
    }
    else if constexpr (count == 45) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39,m40,m41,m42,m43,m44] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39,m40,m41,m42,m43,m44);
    }
    else if constexpr (count == 46) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39,m40,m41,m42,m43,m44,m45] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39,m40,m41,m42,m43,m44,m45);
    }
    else if constexpr (count == 47) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39,m40,m41,m42,m43,m44,m45,m46] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39,m40,m41,m42,m43,m44,m45,m46);
    }
    else if constexpr (count == 48) {
        const auto& [m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39,m40,m41,m42,m43,m44,m45,m46,m47] = table;
        add(m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,m20,m21,m22,m23,m24,m25,m26,m27,m28,m29,m30,m31,m32,m33,m34,m35,m36,m37,m38,m39,m40,m41,m42,m43,m44,m45,m46,m47);
    }
    else
        static_assert(count <= 48, "a table of more members than the walk knows");
    return hooks;
}

// A single hook kept in a variable of its own.
template <class F>
std::vector<bool> HookOf(const F& hook)
{
    return {StateOf(hook).set};
}

// What the live colour composite asks of the camera side, which start-up fills in
// the application's composites.
CompositeCameraServices& CompositeCamera() { return Program::App().Composites().camera; }

// An interface a lower part declares and the program implements and registers:
// each of its virtuals is an entry, set once an implementation is registered.
std::vector<bool> EntriesOf(const void* registered, std::size_t virtuals)
{
    return std::vector<bool>(virtuals, registered != nullptr);
}

// The overlays a view draws: each slot is set once both its functions are. Start-up
// fills some, the first live window and the first Manual Count the others.
constexpr std::array kStartUpOverlays{ViewOverlaySlot::Layers, ViewOverlaySlot::CameraRects,
                                      ViewOverlaySlot::CalibrationLine};
constexpr std::array kLiveOverlays{ViewOverlaySlot::CentreMarker, ViewOverlaySlot::AfZones, ViewOverlaySlot::AfStatus};
constexpr std::array kCountOverlays{ViewOverlaySlot::CountMarks};
static_assert(kStartUpOverlays.size() + kLiveOverlays.size() + kCountOverlays.size() ==
                  std::size_t(ViewOverlaySlot::Count),
              "walk the new overlay slot");

template <std::size_t N>
std::vector<bool> OverlaysOf(const std::array<ViewOverlaySlot, N>& overlaySlots)
{
    std::vector<bool> set;
    for (ViewOverlaySlot slot : overlaySlots) {
        const ViewOverlay& overlay = GetViewOverlay(slot);
        set.push_back(overlay.active && overlay.paint);
    }
    return set;
}

// The drawing tools of drawing mode, one a slot: a slot nobody filled hands its
// kinds to the view's own base tool, which is a plain CTool and does nothing.
std::vector<bool> ToolSlots()
{
    std::vector<bool> set(std::size_t(ToolSlot::Count), false);
    for (int kind = 0; kind <= kLastShapeKind; ++kind) {
        const CTool& tool = *Program::App().Tools().ToolForKind(kind);
        if (typeid(tool) != typeid(CTool))
            set[std::size_t(ToolSlotForKind(kind))] = true;
    }
    return set;
}

// The router's chain reaches the application, the last of its targets, which
// answers the state of File > Batch Save.
std::vector<bool> CommandChainReachesTheApplication()
{
    CommandUi ui(ID_FILE_BATCH_SAVE);
    return {AppCommands().RunUpdate(ui)};
}

// The undo pane the main frame made, which makes its list when asked for it.
std::vector<bool> UndoPaneListMade()
{
    const CUrImplPane* pane = Program::MainFrame().UndoPane();
    return {pane && pane->List() != nullptr};
}

struct TableWalk
{
    const char* table;
    std::vector<bool> hooks;
    QStringList names;
};

// The camera SDK's serial-port calls the main frame handed its camera pane.
CameraUartCalls CameraPaneUart()
{
    const CCameraPane* pane = Program::MainFrame().CameraPane();
    return pane ? pane->State().uart : CameraUartCalls();
}

// What the main frame hands the live windows it makes.
const LiveWindowServices& LiveServicesOfTheProgram()
{
    return *Program::MainFrame().Services().live;
}

// The network cameras' SDK the main frame handed its camera pane.
const QuorbelEntryPoints* CameraPaneNetworkSdk()
{
    const CCameraPane* pane = Program::MainFrame().CameraPane();
    return pane ? pane->State().networkSdk : nullptr;
}

// The handler of the exit-signal routing the program made, or none.
ExitSignals::Handler ExitSignalsOfTheProgram()
{
    const auto* routing = Program::App().findChild<ExitSignals*>();
    return routing ? routing->OnSignal() : ExitSignals::Handler();
}

// What start-up fills.
std::vector<TableWalk> WalkTables()
{
    return {
        // The live composite reads and sets the live camera's exposure and writes it as the
        // camera pane does: the camera side lies above compose.
        {"CompositeCamera", HooksOf(CompositeCamera()), {"getExposureSettings", "applyExposure", "formatExposureTime"}},
        // The application keeps the automatic-save naming under its lock; the capture pages
        // read and change it.
        {"AutoCaptureNaming", HooksOf(AutoCaptureNaming()), {"get", "set"}},
        {"ViewServicesTable", HooksOf(ViewServicesTable()), {"downloadUrl", "lineProfile", "burnGridLines", "databaseConnected", "insertDbImages", "updateDbImageBlob"}},
        {"MeasurementTools", EntriesOf(MeasurementTools(), 4), {"ChooseMeaobj", "UpdateMeaobjCommand", "BuildMeaobjMenu", "LayerMenuCommand"}},
        {"UndoCallbacks", HooksOf(UndoCallbacks()), {"openImage"}},
        // The live window asks the camera presets (camera/, above it) for a model's
        // default regions, and the camera pane for its capture format and still road:
        // questions with an answer, which the main frame's live part fills.
        {"LiveWindowServices", HooksOf(LiveServicesOfTheProgram()), {"defaultRois", "captureFormat", "usesStillRoad"}},
        // The network cameras' entry points, which the live window streams through and
        // the camera pane's groups drive those cameras through.
        {"NetworkSdk", EntriesOf(LiveServicesOfTheProgram().networkSdk, 1), {"networkSdk"}},
        {"CameraPaneNetworkSdk", EntriesOf(CameraPaneNetworkSdk(), 1), {"networkSdk"}},
        // Every image and video frame offers Process > EDF..., which the composition
        // module above the frames runs and enables; the composition module asks the
        // main frame for a new child frame and for the active one: answers, not notices.
        {"LiveCompositions", HooksOf(LiveCompositions()), {"startEdf", "edfEnabled", "createChildFrame", "activeFrame"}},
        {"ReportDriver", EntriesOf(ReportDriver(), 2), {"Run", "TemplateNames"}},
        {"SaveServicesTable", HooksOf(SaveServicesTable()), {"autoSaveState", "openDibInImageWindow", "showCapturedImage", "captureObjectName", "captureImageType"}},
        {"CountDialogs", HooksOf(Program::MainFrame().Services().countDialogs), {"openAuto", "openManual"}},
        // The record names ask the application for its target name.
        {"SaveTargetSource", HookOf(SaveTargetSource()), {"SaveTargetSource"}},
        // The live view's autofocus text asks the camera pane, above the view, for the
        // state it reads from the camera.
        {"AutofocusStateSource", HookOf(AutofocusStateSource()), {"AutofocusStateSource"}},
        // The camera SDK is loaded by name at start-up: its white-balance entry for the view,
        // its serial port for the I/O page, its demosaicing for FITS and SER files.
        {"ViewAwbOnce", HookOf(Program::MainFrame().Services().awbOnce), {"ViewAwbOnce"}},
        {"CameraUart", HooksOf(CameraPaneUart()), {"write", "read"}},
        {"FitsDemosaic", HookOf(FitsDemosaic()), {"FitsDemosaic"}},
        {"SerDemosaic", HookOf(SerDemosaic()), {"SerDemosaic"}},
        // The two camera SDKs' entry points, looked up by name as they load.
        {"WrenloxSdk", HooksOf(static_cast<const WrenloxEntryPoints&>(Program::App().Sdks().wrenlox)),
         {"DllPrefix", "deBayerV2", "write_UART", "read_UART", "DllputPrivateFlag", "DllgetPrivateFlag", "DllGetDefAE",
          "DllAwbOnce", "EnumV2", "Open"}},
        {"QuorbelSdk", HooksOf(static_cast<const QuorbelEntryPoints&>(Program::App().Sdks().quorbel)),
         {"Open", "PriFlag", "StartPushMode", "Stop", "get_Chrome", "get_Duration", "get_HFlip", "get_Device",
          "get_Negative", "get_Para", "get_Size", "get_CapSize", "get_VFlip", "put_Chrome", "put_VFlip", "put_HFlip",
          "put_Negative", "put_Para", "get_Pos", "Capture", "get_Codec", "Dfc", "Step", "get_Size_ById", "Enum",
          "OpenCamera", "CloseCamera", "StartPullMode", "PullImage"}},
        // What the capture library calls back: a triggered frame, the modal wait, the
        // program's demosaicing.
        {"CaptureLibrary", HooksOf(velcor::Library::Instance().Config()), {"triggeredCapture", "waitDialog", "demosaic"}},
        // The processing library's live feeds, which its start hands back.
        {"ProcessingFeeds", HooksOf(theApp.ProcessingFeeds()), {"stitch", "edf"}},
        {"CaptureQueues", EntriesOf(AppCaptureQueues(), 1), {"queues"}},
        // Commands go to the active window's view and window, the main frame, the application.
        {"CommandChain", CommandChainReachesTheApplication(), {"chain"}},
        {"OpenViewList", EntriesOf(AttachedOpenViewList(), 1), {"list"}},
        // The main frame: the receiver of the windows' messages, the one way MDI
        // children are made, and image windows, which only the application makes.
        {"WindowHost", EntriesOf(MainWindowHost(), 3), {"MainWindow", "CreateChildFrame", "OpenImage"}},
        // The rules of focus stacking and the colour composite over the browse
        // list, which the composition jobs above the browse window answer, and the
        // edition's popup menus and thumbnail readers of the browse windows.
        {"BrowseHost", EntriesOf(RegisteredBrowseHost(), 5),
         {"CompositionEnabled", "Events", "Windows", "OffersTelescopeMenus", "ReadsTelescopeFiles"}},
        // The mosaic sheet sends its pages to the main window.
        {"MosaicTarget", EntriesOf(theApp.MosaicPageWindow(), 1), {"window"}},
        // The docking panes are made when first shown; whoever asks for one first makes it
        // through the maker the main frame installs.
        {"HistogramPane", {Program::MainFrame().HistogramPane() != nullptr}, {"HistogramPane"}},
        {"FoldersPaneMaker", HookOf(FoldersPaneMaker()), {"FoldersPaneMaker"}},
        {"UndoPaneList", UndoPaneListMade(), {"UndoPaneList"}},
        {"CountResultListMaker", HookOf(CountResultListMaker()), {"CountResultListMaker"}},
        {"LayerListMaker", HookOf(LayerListMaker()), {"LayerListMaker"}},
        {"MeasureListMaker", HookOf(MeasureListMaker()), {"MeasureListMaker"}},
        // The measurement sheet's column menu and drawing mode's tools: the measurement
        // module above the view and the layers.
        {"MeasureListHeaderMenu",
         HookOf(CMeasurementPane::Instance() ? CMeasurementPane::Instance()->HeaderMenu() : nullptr),
         {"HeaderMenu"}},
        {"ToolSlots", ToolSlots(),
         {"Base", "Select", "Point", "Angle", "Rect", "Poly", "Text", "Line2", "Circle", "Line3p", "VLine3p", "HLine3p",
          "Meaobj"}},
        // Calibrate opens the dialog above the view.
        {"CalibrationDialogOpener", HookOf(Program::MainFrame().Services().openCalibrationDialog), {"CalibrationDialogOpener"}},
        // What other parts draw over every view. The grey calibration's rectangle shows
        // over still images too, before any live window is made.
        {"ViewOverlays", OverlaysOf(kStartUpOverlays), {"Layers", "CameraRects", "CalibrationLine"}},
        // A logout or Ctrl+C ends the program as its exit command does.
        {"ExitSignalHandler", HookOf(ExitSignalsOfTheProgram()), {"ExitSignalHandler"}},
    };
}

// What the owner of an entry fills as the user first makes it, before anything
// can read it: walked once the test has made each owner as a user does.
std::vector<TableWalk> WalkTablesFilledByTheirOwners()
{
    return {
        // The first live window installs what live views draw.
        {"LiveViewOverlays", OverlaysOf(kLiveOverlays), {"CentreMarker", "AfZones", "AfStatus"}},
        // The first Manual Count installs the drawing of its marks.
        {"CountMarksOverlay", OverlaysOf(kCountOverlays), {"CountMarks"}},
    };
}

// Entries that are rightly empty: no caller can exist in that edition, or the
// program reads the entry only when a switch asks for it. Keyed "Table.entry";
// "Table.*" stands for every entry of the table.
struct AllowedEmpty
{
    const char* entry;
    bool ordinary;
    bool astronomy;
    const char* reason;
};

const AllowedEmpty kAllowedEmpty[] = {
    {"MeasurementTools.*", false, true, "the astronomy edition has no measurement tools or layer dialogs"},
    {"ReportDriver.*", false, true, "the astronomy edition has no measurement reports"},
    {"ToolSlots.*", false, true, "the astronomy edition has no drawing mode"},
    {"MeasureListHeaderMenu.*", false, true, "the astronomy edition has no measurement sheet"},
    {"LayerListMaker.*", false, true, "the astronomy edition has no layer pane"},
    {"MeasureListMaker.*", false, true, "the astronomy edition has no measurement sheet"},
    {"CountResultListMaker.*", false, true, "the astronomy edition has no object count pane"},
    {"MosaicTarget.*", false, true, "the astronomy edition has no mosaic command"},
    {"ViewOverlays.Layers", false, true, "the astronomy edition has no measurement layers"},
    {"CountMarksOverlay.*", false, true, "the astronomy edition has no counting"},
    {"CaptureLibrary.demosaic", true, true,
     "live frames are demosaicked by the camera SDK unless a hidden switch asks for the program's own"},
};

const AllowedEmpty* Allowed(const QString& entry, Edition edition)
{
    for (const AllowedEmpty& allowed : kAllowedEmpty) {
        const QString key = QLatin1String(allowed.entry);
        const bool matches =
            key.endsWith(QLatin1String(".*")) ? entry.startsWith(key.chopped(1)) : entry == key;
        if (matches &&
            (edition == Edition::Astronomy ? allowed.astronomy : allowed.ordinary))
            return &allowed;
    }
    return nullptr;
}

// Every entry that is empty and should not be, and every rightly empty one that is
// set, of the tables.
void ExpectFilled(const std::vector<TableWalk>& walks, Edition edition)
{
    QStringList unset, allowedButSet;
    for (const TableWalk& walk : walks) {
        ASSERT_EQ(walk.hooks.size(), std::size_t(walk.names.size()))
            << walk.table << " has another number of hooks than this test names: name the new ones";
        for (qsizetype i = 0; i < walk.names.size(); ++i) {
            const QString entry = QLatin1String(walk.table) + u'.' + walk.names[i];
            const bool set = walk.hooks[std::size_t(i)];
            if (!Allowed(entry, edition) && !set)
                unset << entry;
            else if (Allowed(entry, edition) && set)
                allowedButSet << entry;
        }
    }
    EXPECT_TRUE(unset.isEmpty()) << "left empty: " << qPrintable(unset.join(u' '));
    EXPECT_TRUE(allowedButSet.isEmpty()) << "listed as rightly empty but set: " << qPrintable(allowedButSet.join(u' '));
}

class ProgramWiringTest : public ProgramTest
{
};

TEST_P(ProgramWiringTest, StartUpFillsEveryHookTheProgramReads)
{
    ExpectFilled(WalkTables(), GetParam());
}

// The entries filled by their owners are empty until the user makes the owner,
// and filled once a picture, its Manual Count and a camera are open.
TEST_P(ProgramWiringTest, OwnersFillTheirHooksAsTheUserFirstMakesThem)
{
    for (const TableWalk& walk : WalkTablesFilledByTheirOwners())
        for (bool set : walk.hooks)
            EXPECT_FALSE(set) << walk.table << " is filled before its owner is made: walk it with start-up's";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    QImage picture(64, 48, QImage::Format_RGB888);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(path));
    ASSERT_TRUE(Program::OpenImage(path));
    if (GetParam() == Edition::Ordinary) {
        ASSERT_TRUE(Program::Trigger(ID_PROCESS_COUNT_MANUAL));
    }
    ASSERT_TRUE(Program::OpenCamera(VELCOR_KIND_CAMERA_SDK));

    ExpectFilled(WalkTablesFilledByTheirOwners(), GetParam());
}

// The camera rectangles' overlay carries the grey calibration's labelled rectangle,
// which shows over a still picture in a run that has opened no camera.
TEST_P(ProgramWiringTest, TheGreyCalibrationOfAPictureDrawsWithNoLiveWindowEverOpened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    QImage picture(300, 200, QImage::Format_RGB888);
    picture.fill(QColor(90, 90, 90));
    ASSERT_TRUE(picture.save(path));
    CScopeFrame* frame = Program::OpenImage(path);
    ASSERT_TRUE(frame && frame->View());
    ASSERT_TRUE(Program::Trigger(ID_VIEW_GRAY_CALIBRATION));
    ASSERT_TRUE(frame->View()->GreyCalibration().IsOn());
    EXPECT_TRUE(IsViewOverlayActive(ViewOverlaySlot::CameraRects, *frame->View()));
}

// The services the main frame hands each preferences sheet it opens: none is left
// empty, in either edition.
TEST_P(ProgramWiringTest, ThePreferencesGetEveryServiceOfTheMainFrame)
{
    const std::vector<bool> hooks = HooksOf(Program::MainFrame().PreferenceSheetServices());
    ASSERT_EQ(hooks.size(), 21u) << "name the new services in this test's count";
    for (std::size_t i = 0; i < hooks.size(); ++i)
        EXPECT_TRUE(hooks[i]) << "service " << i << " left empty";
}

// What the views tell the parts above them goes by ViewEvents' signals: start-up
// connects a listener to every one, in both editions.
TEST_P(ProgramWiringTest, StartUpListensToEveryViewEvent)
{
    const QStringList unheard = ViewEvents::Instance().Unheard();
    EXPECT_TRUE(unheard.isEmpty()) << "no listener after start-up: " << qPrintable(unheard.join(u' '));
}

TEST(ProgramWiringList, NamesEachEntryOnceWithItsReason)
{
    QStringList seen;
    for (const AllowedEmpty& allowed : kAllowedEmpty) {
        EXPECT_FALSE(seen.contains(QLatin1String(allowed.entry))) << allowed.entry;
        seen << QLatin1String(allowed.entry);
        EXPECT_TRUE(allowed.ordinary || allowed.astronomy) << allowed.entry;
        EXPECT_GT(std::char_traits<char>::length(allowed.reason), 10u) << allowed.entry;
    }
}

INSTANTIATE_PROGRAM_TEST(ProgramWiringTest);

} // namespace
