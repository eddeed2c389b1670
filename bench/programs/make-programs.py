#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the benchmark BF programs of this folder. Run it after editing.

Every program keeps its cells between 0 and 255, so it behaves the same under
interpreters with 8-bit cells and under tapesmith's 64-bit cells.
"""


class Emitter:
    """BF text with the data pointer's position tracked, so cells have names."""

    def __init__(self):
        self.code = []
        self.at = 0

    def goto(self, cell):
        self.code.append(('>' if cell > self.at else '<') * abs(cell - self.at))
        self.at = cell

    def add(self, cell, amount):
        self.goto(cell)
        self.code.append(('+' if amount > 0 else '-') * abs(amount))

    def clear(self, cell):
        self.goto(cell)
        self.code.append('[-]')

    def move(self, source, *targets):
        """Adds source to each target and leaves source 0."""
        self.goto(source)
        self.code.append('[-')
        for target in targets:
            self.add(target, 1)
        self.goto(source)
        self.code.append(']')

    def copy(self, source, target, spare):
        self.move(source, target, spare)
        self.move(spare, source)

    def loop(self, cell, body):
        """Runs body while cell is not 0; body must leave the pointer anywhere."""
        self.goto(cell)
        self.code.append('[')
        body()
        self.goto(cell)
        self.code.append(']')

    def out(self, cell):
        self.goto(cell)
        self.code.append('.')

    def raw(self, text, end_at):
        self.code.append(text)
        self.at = end_at

    def text(self):
        return ''.join(self.code)


def divmod_at(e, base):
    """base: n, base+1: d, base+2..5: 0  ->  0, d-n%d, n%d, n/d."""
    e.goto(base)
    e.raw('[->-[>+>>]>[+[-<+>]>+>>]<<<<<]', base)


def primes(limit):
    """Prints the primes up to limit as three digits and a space each."""
    e = Emitter()
    m, n, prime, d, k, flag, spare = 0, 1, 2, 3, 4, 5, 6
    div, digits = 10, 20
    e.add(m, limit - 1)
    e.add(n, 2)

    def candidate():
        e.add(prime, 1)
        e.add(d, 2)
        e.copy(n, k, spare)
        e.add(k, -2)

        def trial():
            e.copy(n, div, spare)
            e.copy(d, div + 1, spare)
            divmod_at(e, div)
            e.clear(div + 1)
            e.clear(div + 3)
            e.add(flag, 1)
            e.loop(div + 2, lambda: (e.clear(div + 2), e.clear(flag)))
            e.loop(flag, lambda: (e.clear(prime), e.clear(flag)))
            e.add(d, 1)
            e.add(k, -1)

        e.loop(k, trial)
        e.clear(d)

        def show():
            # n / 10 / 10, (n / 10) % 10, n % 10, as digits.
            e.copy(n, digits, spare)
            e.add(digits + 1, 10)
            divmod_at(e, digits)
            e.clear(digits + 1)
            e.move(digits + 3, digits + 10)
            e.move(digits + 2, digits + 20)
            e.move(digits + 10, digits)
            e.add(digits + 1, 10)
            divmod_at(e, digits)
            e.clear(digits + 1)
            for cell in (digits + 3, digits + 2, digits + 20):
                e.add(cell, 48)
                e.out(cell)
                e.clear(cell)
            e.add(spare, 32)
            e.out(spare)
            e.clear(spare)
            e.clear(prime)

        e.loop(prime, show)
        e.add(n, 1)
        e.add(m, -1)

    e.loop(m, candidate)
    e.add(spare, 10)
    e.out(spare)
    return e.text()


def nested(levels, count):
    """Counting loops nested levels deep, each running count times."""
    e = Emitter()

    def level(depth):
        e.add(depth, count)

        def body():
            if depth + 1 < levels:
                level(depth + 1)
            e.add(depth, -1)

        e.loop(depth, body)

    level(0)
    e.add(levels, 79)
    e.out(levels)
    e.add(levels, -4)
    e.out(levels)
    e.clear(levels)
    e.add(levels, 10)
    e.out(levels)
    return e.text()


def alphabet(lines_high, lines_low):
    """lines_high * lines_low lines of A to Z, each letter counted up from 0."""
    e = Emitter()
    high, low, letters, letter, spare = 0, 1, 2, 3, 4
    e.add(high, lines_high)

    def outer():
        e.add(low, lines_low)

        def line():
            e.add(letters, 26)
            e.add(spare, 65)
            e.move(spare, letter)

            def one():
                e.copy(letter, spare + 1, spare)
                e.out(spare + 1)
                e.clear(spare + 1)
                e.add(letter, 1)
                e.add(letters, -1)

            e.loop(letters, one)
            e.clear(letter)
            e.add(spare, 10)
            e.out(spare)
            e.clear(spare)
            e.add(low, -1)

        e.loop(low, line)
        e.add(high, -1)

    e.loop(high, outer)
    return e.text()


def tapewalk(rounds, trips, distance):
    """rounds times trips walks distance cells out and back, moving one far out."""
    e = Emitter()
    far = distance + 2
    e.add(0, rounds)

    def round():
        e.add(1, trips)
        e.loop(1, lambda: (e.add(far, 1), e.add(far, -1), e.add(far + 1, 1),
                           e.add(far + 1, -1), e.add(1, -1)))
        e.add(0, -1)

    e.loop(0, round)
    e.add(far, 65)
    e.out(far)
    e.clear(far)
    e.add(far, 10)
    e.out(far)
    return e.text()


def write(name, title, code):
    with open(name, 'w') as f:
        f.write(title + '\n' + code + '\n')


write('primes.bf', 'primes up to 199 by trial division', primes(199))
write('nested.bf', 'counting loops four deep', nested(4, 50))
write('alphabet.bf', 'two thousand alphabet lines', alphabet(40, 50))
write('tapewalk.bf', 'twenty thousand walks along three thousand cells', tapewalk(100, 200, 3000))
