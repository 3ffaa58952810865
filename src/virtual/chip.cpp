#include "virtual/chip.h"

namespace {

class EmptySocket : public ChipModel {
public:
    const char* Name() const override { return "empty"; }
    int Pins() const override { return 0; }
    void Step(const ChipPins&, ChipPins&) override {}
};

void Drive(ChipPins& out, int pin, bool level) {
    out.drive[pin] = true;
    out.level[pin] = level ? 1 : 0;
}

// 7400: quad 2-input NAND. Gates (A, B, Y): (1,2,3) (4,5,6) (9,10,8) (12,13,11).
class Chip7400 : public ChipModel {
public:
    const char* Name() const override { return "7400"; }
    int Pins() const override { return 14; }
    void Step(const ChipPins& in, ChipPins& out) override {
        static constexpr int gates[4][3] = {{1, 2, 3}, {4, 5, 6}, {9, 10, 8}, {12, 13, 11}};
        for (const auto& g : gates) Drive(out, g[2], !(in.level[g[0]] && in.level[g[1]]));
    }
};

// 7404: hex inverter. (A, Y): (1,2) (3,4) (5,6) (9,8) (11,10) (13,12).
class Chip7404 : public ChipModel {
public:
    const char* Name() const override { return "7404"; }
    int Pins() const override { return 14; }
    void Step(const ChipPins& in, ChipPins& out) override {
        static constexpr int gates[6][2] = {{1, 2}, {3, 4}, {5, 6}, {9, 8}, {11, 10}, {13, 12}};
        for (const auto& g : gates) Drive(out, g[1], !in.level[g[0]]);
    }
};

// 7474: dual D flip-flop, rising-edge clocked, active-low preset and clear.
// Flip-flop 1: /CLR 1, D 2, CLK 3, /PRE 4, Q 5, /Q 6.
// Flip-flop 2: /CLR 13, D 12, CLK 11, /PRE 10, Q 9, /Q 8.
// Preset and clear both low drive Q and /Q high, as the real part does.
// At power-up both flip-flops come up cleared (Q = 0). A step in which D and
// the clock change together takes the new D.
class Chip7474 : public ChipModel {
public:
    const char* Name() const override { return "7474"; }
    int Pins() const override { return 14; }
    void PowerUp(const ChipPins& in) override {
        for (int f = 0; f < 2; ++f) {
            q[f] = false;
            lastClock[f] = in.level[kPins[f].clk] != 0;
        }
    }
    void Step(const ChipPins& in, ChipPins& out) override {
        for (int f = 0; f < 2; ++f) {
            const FlipFlopPins& p = kPins[f];
            bool clr = in.level[p.clr] == 0, pre = in.level[p.pre] == 0;
            bool clk = in.level[p.clk] != 0;
            bool rising = clk && !lastClock[f];
            lastClock[f] = clk;
            bool qOut, nqOut;
            if (clr && pre) {
                qOut = nqOut = true;   // q keeps its value; it is undefined after both release
            } else if (clr) {
                q[f] = false;
                qOut = false, nqOut = true;
            } else if (pre) {
                q[f] = true;
                qOut = true, nqOut = false;
            } else {
                if (rising) q[f] = in.level[p.d] != 0;
                qOut = q[f], nqOut = !q[f];
            }
            Drive(out, p.q, qOut);
            Drive(out, p.nq, nqOut);
        }
    }

private:
    struct FlipFlopPins { int clr, d, clk, pre, q, nq; };
    static constexpr FlipFlopPins kPins[2] = {{1, 2, 3, 4, 5, 6}, {13, 12, 11, 10, 9, 8}};
    bool q[2] = {false, false};
    bool lastClock[2] = {false, false};
};

}  // namespace

const std::vector<std::string>& ChipModelNames() {
    static const std::vector<std::string> names = {"7400", "7404", "7474"};
    return names;
}

std::unique_ptr<ChipModel> MakeChipModel(const std::string& name) {
    if (name.empty()) return std::make_unique<EmptySocket>();
    if (name == "7400") return std::make_unique<Chip7400>();
    if (name == "7404") return std::make_unique<Chip7404>();
    if (name == "7474") return std::make_unique<Chip7474>();
    return nullptr;
}
