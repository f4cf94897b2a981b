// The unified diff: the shortest edit script between the changed middles of the two texts (Myers'
// greedy search) while it stays small, else the middles paired line by line; then hunks.
#include "cli/unified_diff.h"

#include <algorithm>
#include <vector>

namespace vantrel::cli {

namespace {

constexpr std::size_t kContext = 3;
constexpr std::size_t kBlock = std::size_t{64} << 10;
// Beyond this many differing lines the shortest script costs too much; the rewrite keeps the
// number of lines, so pairing the lines in order is then the natural diff.
constexpr long kMaxEdits = 1000;

std::vector<std::string_view> linesOf(std::string_view t) {
    std::vector<std::string_view> lines;
    std::size_t p = 0;
    while (p < t.size()) {
        std::size_t lf = t.find('\n', p);
        std::size_t end = lf == std::string_view::npos ? t.size() : lf + 1;
        lines.push_back(t.substr(p, end - p));
        p = end;
    }
    return lines;
}

enum class Op : char { Same, Del, Ins };

using Lines = std::vector<std::string_view>;

// The shortest edit script of a[a0, a0 + n) into b[b0, b0 + m), or false when it needs more than
// kMaxEdits. Round d keeps the furthest x reached on each diagonal k in [-d, d].
bool shortestScript(const Lines& a, std::size_t a0, std::size_t n, const Lines& b, std::size_t b0, std::size_t m,
                    std::vector<Op>& ops) {
    const long N = static_cast<long>(n), M = static_cast<long>(m);
    const long maxD = std::min(N + M, kMaxEdits);
    const long off = maxD + 1;
    std::vector<long> v(static_cast<std::size_t>(2 * off + 1), 0);
    auto at = [&](long k) -> long& { return v[static_cast<std::size_t>(off + k)]; };
    // trace[d]: the diagonals [-d, d] as they were before round d.
    std::vector<std::vector<long>> trace;
    auto down = [](long k, long d, auto&& x) { return k == -d || (k != d && x(k - 1) < x(k + 1)); };
    long found = -1;
    for (long d = 0; d <= maxD && found < 0; ++d) {
        trace.emplace_back(v.begin() + (off - d), v.begin() + (off + d + 1));
        for (long k = -d; k <= d; k += 2) {
            long x = down(k, d, at) ? at(k + 1) : at(k - 1) + 1;
            long y = x - k;
            while (x < N && y < M && a[a0 + static_cast<std::size_t>(x)] == b[b0 + static_cast<std::size_t>(y)]) ++x, ++y;
            at(k) = x;
            if (x >= N && y >= M) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) return false;
    std::vector<Op> rev;
    long x = N, y = M;
    for (long d = found; d > 0; --d) {
        const std::vector<long>& pv = trace[static_cast<std::size_t>(d)];
        auto prev = [&](long k) { return pv[static_cast<std::size_t>(k + d)]; };
        const long k = x - y;
        const bool isDown = down(k, d, prev);
        const long pk = isDown ? k + 1 : k - 1;
        const long px = prev(pk), py = px - pk;
        while (x > px && y > py) rev.push_back(Op::Same), --x, --y;
        rev.push_back(isDown ? Op::Ins : Op::Del);
        x = px, y = py;
    }
    while (x > 0 && y > 0) rev.push_back(Op::Same), --x, --y;
    ops.insert(ops.end(), rev.rbegin(), rev.rend());
    return true;
}

void pairInOrder(const Lines& a, std::size_t a0, std::size_t n, const Lines& b, std::size_t b0, std::size_t m,
                 std::vector<Op>& ops) {
    std::size_t i = 0;
    for (; i < n && i < m; ++i) {
        if (a[a0 + i] == b[b0 + i]) {
            ops.push_back(Op::Same);
        } else {
            ops.push_back(Op::Del);
            ops.push_back(Op::Ins);
        }
    }
    for (std::size_t k = i; k < n; ++k) ops.push_back(Op::Del);
    for (std::size_t k = i; k < m; ++k) ops.push_back(Op::Ins);
}

void putLine(std::string& out, char mark, std::string_view line) {
    out += mark;
    out += line;
    if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

std::string range(std::size_t start, std::size_t count) {
    // A range of no lines names the line before it.
    return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
}

}  // namespace

std::string unifiedDiff(std::string_view before, std::string_view after, const std::string& beforeLabel,
                        const std::string& afterLabel) {
    std::string out;
    unifiedDiff(before, after, beforeLabel, afterLabel, [&](std::string_view piece) { out.append(piece); });
    return out;
}

void unifiedDiff(std::string_view before, std::string_view after, const std::string& beforeLabel,
                 const std::string& afterLabel, const std::function<void(std::string_view)>& write) {
    if (before == after) return;
    const Lines a = linesOf(before), b = linesOf(after);
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;

    std::vector<Op> ops(head, Op::Same);
    const std::size_t n = a.size() - head - tail, m = b.size() - head - tail;
    if (!shortestScript(a, head, n, b, head, m, ops)) pairInOrder(a, head, n, b, head, m, ops);
    ops.insert(ops.end(), tail, Op::Same);

    // A name with a blank ends at a TAB, as diff writes it, so that patch takes the whole name.
    auto label = [](const std::string& l) { return l.find_first_of(" \t") == std::string::npos ? l : l + "\t"; };
    std::string out = "--- " + label(beforeLabel) + "\n+++ " + label(afterLabel) + "\n";
    // Line numbers before each op.
    std::vector<std::size_t> ai(ops.size() + 1), bi(ops.size() + 1);
    for (std::size_t k = 0; k < ops.size(); ++k) {
        ai[k + 1] = ai[k] + (ops[k] != Op::Ins);
        bi[k + 1] = bi[k] + (ops[k] != Op::Del);
    }
    std::size_t k = 0;
    while (k < ops.size()) {
        if (ops[k] == Op::Same) {
            ++k;
            continue;
        }
        // A hunk: from kContext lines before this change to kContext after the last change that
        // follows within 2 * kContext unchanged lines.
        const std::size_t start = k - std::min(k, kContext);
        std::size_t end = k, sameRun = 0;
        for (std::size_t j = k; j < ops.size(); ++j) {
            if (ops[j] == Op::Same) {
                if (++sameRun > 2 * kContext) break;
            } else {
                sameRun = 0;
                end = j + 1;
            }
        }
        end = std::min(ops.size(), end + kContext);
        out += "@@ -" + range(ai[start], ai[end] - ai[start]) + " +" + range(bi[start], bi[end] - bi[start]) + " @@\n";
        for (std::size_t j = start; j < end; ++j) {
            if (ops[j] == Op::Ins)
                putLine(out, '+', b[bi[j]]);
            else
                putLine(out, ops[j] == Op::Same ? ' ' : '-', a[ai[j]]);
            if (out.size() >= kBlock) write(out), out.clear();  // the diff of a big file never whole in memory
        }
        k = end;
    }
    write(out);
}

}  // namespace vantrel::cli
