// Every hook and service table the parts of the program meet through is filled by
// the program's own start-up, in each edition: an entry left empty is a road that
// is dead in the program however well its tests pass. The few entries that are
// rightly empty in an edition stand in one list below, each with its reason; such
// an entry that becomes set fails too, so that the list stays true.

#include "app/MainFrame.h"
#include "browse/BrowseHost.h"
#include "browse/prefs/PreferencesServices.h"
#include "capture/RecordNaming.h"
#include "capture/TriggerOutput.h"
#include "compose/composite/ColorCompositeDlg.h"
#include "compose/jobs/MultiImageCommands.h"
#include "counting/view/CountResultList.h"
#include "imaging/dialogs/FilterDialogs.h"
#include "measure/layers/LayerSet.h"
#include "measure/layers/MeasurementHooks.h"
#include "tests/support/ProgramFixture.h"
#include "view/AutofocusDisplay.h"
#include "view/LiveCompositions.h"
#include "view/LiveWindowServices.h"
#include "view/ReportCommands.h"
#include "view/SaveServices.h"
#include "view/ScopeView.h"
#include "view/UndoHistory.h"
#include "view/ViewDialogs.h"
#include "view/ViewExtraCommands.h"
#include "view/ViewEvents.h"
#include "view/ViewServices.h"
#include "view/ViewTools.h"
#include "view/WindowHost.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <type_traits>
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

// An interface a lower part declares and the program implements and registers:
// each of its virtuals is an entry, set once an implementation is registered.
std::vector<bool> EntriesOf(const void* registered, std::size_t virtuals)
{
    return std::vector<bool>(virtuals, registered != nullptr);
}

struct TableWalk
{
    const char* table;
    std::vector<bool> hooks;
    QStringList names;
};

std::vector<TableWalk> WalkTables()
{
    return {
        // The HDR result asks the application for a new image window and whether one took it.
        {"MultiImageHostTable", HooksOf(MultiImageHostTable()), {"openDibInNewWindow"}},
        // The live composite reads and sets the live camera's exposure and writes it as the
        // camera pane does: the camera side lies above compose.
        {"CompositeCamera", HooksOf(CompositeCamera()), {"getExposureSettings", "applyExposure", "formatExposureTime"}},
        // The application keeps the automatic-save naming under its lock; the capture pages
        // read and change it.
        {"AutoCaptureNaming", HooksOf(AutoCaptureNaming()), {"get", "set"}},
        {"ViewServicesTable", HooksOf(ViewServicesTable()), {"downloadUrl", "lineProfile", "burnGridLines", "databaseConnected", "insertDbImages", "updateDbImageBlob"}},
        {"MeasurementTools", EntriesOf(MeasurementTools(), 3), {"ChooseMeaobj", "UpdateMeaobjCommand", "LayerMenuCommand"}},
        {"UndoCallbacks", HooksOf(UndoCallbacks()), {"openImage"}},
        // The live window asks the camera presets (camera/, above it) for a model's
        // default regions: a question with an answer.
        {"LiveWindowHooks", HooksOf(LiveWindowHooks()), {"defaultRois"}},
        // Every image and video frame offers Process > EDF..., which the composition
        // module above the frames runs and enables; the composition module asks the
        // main frame for a new child frame and for the active one: answers, not notices.
        {"LiveCompositions", HooksOf(LiveCompositions()), {"startEdf", "edfEnabled", "createChildFrame", "activeFrame"}},
        {"ReportDriver", EntriesOf(ReportDriver(), 2), {"Run", "TemplateNames"}},
        {"SaveServicesTable", HooksOf(SaveServicesTable()), {"autoSaveState", "openDibInImageWindow", "showCapturedImage", "captureObjectName", "captureImageType"}},
        {"LiveSaveHooksTable", HooksOf(LiveSaveHooksTable()), {"captureFormat", "usesStillRoad"}},
        {"CountDialogs", HooksOf(CountDialogs()), {"openAuto", "openManual"}},
        // The record names ask the application for its target name.
        {"SaveTargetSource", HookOf(SaveTargetSource()), {"SaveTargetSource"}},
        // The live view's autofocus text asks the camera pane, above the view, for the
        // state it reads from the camera.
        {"AutofocusStateSource", HookOf(AutofocusStateSource()), {"AutofocusStateSource"}},
        // The camera SDK is loaded by name at start-up: its white-balance entry for the view.
        {"ViewAwbOnce", HookOf(ViewAwbOnce()), {"ViewAwbOnce"}},
        // The main frame: the receiver of the windows' messages, the one way MDI
        // children are made, and image windows, which only the application makes.
        {"WindowHost", EntriesOf(MainWindowHost(), 3), {"MainWindow", "CreateChildFrame", "OpenImage"}},
        // The rules of focus stacking and the colour composite over the browse
        // list, which the composition jobs above the browse window answer.
        {"BrowseHost", EntriesOf(RegisteredBrowseHost(), 1), {"CompositionEnabled"}},
    };
}

// Entries that are rightly empty after start-up: no caller can exist in that
// edition. Keyed "Table.entry"; "Table.*" stands for every entry of the table.
struct AllowedEmpty
{
    const char* entry;
    bool ordinary;
    bool astronomy;
    const char* reason;
    // Filled once its owner exists: may be set when a test before this one made it.
    bool filledOnFirstUse = false;
};

const AllowedEmpty kAllowedEmpty[] = {
    // Filled by their owner as it is first made, before any caller can exist: not
    // yet set after start-up, set later.
    {"MeasurementTools.*", false, true, "the astronomy edition has no measurement tools or layer dialogs"},
    {"ReportDriver.*", false, true, "the astronomy edition has no measurement reports"},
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

class ProgramWiringTest : public ProgramTest
{
};

TEST_P(ProgramWiringTest, StartUpFillsEveryHookTheProgramReads)
{
    QStringList unset, allowedButSet;
    for (const TableWalk& walk : WalkTables()) {
        ASSERT_EQ(walk.hooks.size(), std::size_t(walk.names.size()))
            << walk.table << " has another number of hooks than this test names: name the new ones";
        for (qsizetype i = 0; i < walk.names.size(); ++i) {
            const QString entry = QLatin1String(walk.table) + u'.' + walk.names[i];
            const bool set = walk.hooks[std::size_t(i)];
            if (!Allowed(entry, GetParam())) {
                if (!set)
                    unset << entry;
            } else if (set && !Allowed(entry, GetParam())->filledOnFirstUse) {
                allowedButSet << entry;
            }
        }
    }
    EXPECT_TRUE(unset.isEmpty()) << "left empty by start-up: " << qPrintable(unset.join(u' '));
    EXPECT_TRUE(allowedButSet.isEmpty()) << "listed as rightly empty but set: " << qPrintable(allowedButSet.join(u' '));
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
