"""Maps drawn as ASCII art in sections that are joined side by side, so a
stage can be edited a piece at a time."""


def join_sections(*sections):
    """Each section is a block of equally many lines; the result is one block."""
    blocks = [s.strip("\n").split("\n") for s in sections]
    height = len(blocks[0])
    for n, block in enumerate(blocks):
        if len(block) != height:
            raise ValueError(f"section {n} has {len(block)} lines, want {height}")
        width = len(block[0])
        for y, line in enumerate(block):
            if len(line) != width:
                raise ValueError(f"section {n} line {y} is {len(line)} wide, want {width}")
    return "\n".join("".join(block[y] for block in blocks) for y in range(height))
