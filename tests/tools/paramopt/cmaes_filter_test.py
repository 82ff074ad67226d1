#!/usr/bin/env python3
"""The CMA-ES filter (paramopt-cmaes) as a trial script drives it: it finds the minimum
of a function it only sees through costs, prints whole populations of the size asked
for, and rejects malformed input with status 2.

usage: cmaes_filter_test.py PARAMOPT_CMAES"""
import math
import subprocess
import sys
import unittest

FILTER = None


def start(header, lines=()):
    p = subprocess.Popen([FILTER], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, universal_newlines=True)
    p.stdin.write(header + "\n" + "".join(l + "\n" for l in lines))
    p.stdin.flush()
    return p


def population(p):
    """The candidates of one generation, up to "evaluate"."""
    candidates = []
    for line in iter(p.stdout.readline, ""):
        words = line.split()
        if words == ["evaluate"]:
            return candidates
        assert words[0] == "x" and int(words[1]) == len(candidates), line
        candidates.append([float(v) for v in words[2:]])
    raise AssertionError("the filter ended before 'evaluate'")


class CmaesFilterTest(unittest.TestCase):
    def test_finds_the_minimum_of_a_shifted_bowl(self):
        centre = [1.0, -2.0, 0.5]
        p = start("3 8", ["0 0 0", "1 1 1"])
        best = None
        for _ in range(80):
            candidates = population(p)
            self.assertEqual(len(candidates), 8)
            costs = [sum((a - c) ** 2 for a, c in zip(x, centre)) for x in candidates]
            p.stdin.write(" ".join(repr(c) for c in costs) + "\n")
            p.stdin.flush()
            best = p.stdout.readline().split()
            mean = p.stdout.readline().split()
            self.assertEqual(best[0], "best")
            self.assertEqual(mean[0], "mean")
            self.assertEqual(len(mean), 4)
        p.stdin.close()
        self.assertEqual(p.wait(timeout=10), 0)
        self.assertLess(float(best[1]), 1e-6)
        for value, wanted in zip(best[2:], centre):
            self.assertAlmostEqual(float(value), wanted, delta=1e-3)

    def test_population_size(self):
        # (header, candidates per generation): below 2 the kit's default 4 + floor(3 ln DIM)
        for header, size in (("1 5", 5), ("3 0", 4 + int(math.floor(3 * math.log(3)))),
                             ("16 1", 4 + int(math.floor(3 * math.log(16))))):
            dim = int(header.split()[0])
            p = start(header, [" ".join(["0"] * dim), " ".join(["0.5"] * dim)])
            candidates = population(p)
            p.stdin.close()
            with self.subTest(header=header):
                self.assertEqual(len(candidates), size)
                self.assertTrue(all(len(x) == dim for x in candidates))
                self.assertEqual(p.wait(timeout=10), 0)

    def test_malformed_input_ends_with_status_2(self):
        for text in ("", "0 5", "2", "-1 4", "2 -3", "2 4\n1 2\n0.5", "2 4\n1 x\n1 1",
                     "1 2\n0\n1\n0.5 oops"):
            p = subprocess.run([FILTER], input=text, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, universal_newlines=True, timeout=10)
            with self.subTest(text=text):
                self.assertEqual(p.returncode, 2)


if __name__ == "__main__":
    FILTER = sys.argv.pop(1)
    unittest.main()
