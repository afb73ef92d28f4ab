#!/usr/bin/env python3
"""No import cycle among the checks: each module of tools/testserver read for its import lines (at any depth, in a
function too), the modules of this folder they name followed, and any path back to where it started named; and each
script's own run (its 'if __name__ == "__main__":') after all its definitions. Run by CTest (imports_table); exits 1
on a cycle."""
import ast
import os
import re
import sys
import unittest

FOLDER = os.path.dirname(os.path.abspath(__file__))
IMPORT = re.compile(r"^\s*(?:import\s+([\w.,\s]+?)|from\s+(\w+)\s+import\b.*)\s*(?:#.*)?$")


def imports(folder):
    """{module: [modules of the folder it imports]} of the folder's Python files."""
    modules = {name[:-3] for name in os.listdir(folder) if name.endswith(".py")}
    found = {}
    for module in sorted(modules):
        with open(os.path.join(folder, module + ".py"), encoding="utf-8") as f:
            named = []
            for line in f:
                match = IMPORT.match(line)
                if match:
                    words = match.group(2) or match.group(1)
                    named += [word.split(" as ")[0].strip() for word in words.split(",")]
        found[module] = sorted({name for name in named if name in modules and name != module})
    return found


def cycles(graph):
    """Each cycle found, as the modules along it ending where it began."""
    found, done = [], set()

    def visit(module, path):
        if module in path:
            found.append(path[path.index(module):] + [module])
            return
        if module in done:
            return
        for name in graph.get(module, []):
            visit(name, path + [module])
        done.add(module)
    for module in sorted(graph):
        visit(module, [])
    return found


def late_definitions(path):
    """The top-level definitions after the script's own run ('if __name__ == "__main__":'): run as a script, it calls
    its functions before those are defined."""
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read())
    runs = [i for i, node in enumerate(tree.body) if isinstance(node, ast.If) and "__main__" in ast.dump(node.test)]
    return [getattr(node, "name", None) or ast.unparse(node).split("=")[0].strip()
            for node in tree.body[runs[0] + 1:]] if runs else []


class ImportsTest(unittest.TestCase):
    def test_no_cycle_among_the_checks(self):
        self.assertEqual([" -> ".join(cycle) for cycle in cycles(imports(FOLDER))], [])

    def test_every_script_runs_last(self):
        late = {name: late_definitions(os.path.join(FOLDER, name)) for name in sorted(os.listdir(FOLDER))
                if name.endswith(".py")}
        self.assertEqual({name: found for name, found in late.items() if found}, {})

    def test_a_cycle_is_found(self):
        # Through a function's own import as well, and at any length.
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            for name, text in (("a", "import os\nimport b\n"), ("b", "def f():\n    import c  # late\n"),
                               ("c", "from a import f\n"), ("d", "import a, os\n")):
                with open(os.path.join(folder, name + ".py"), "w") as f:
                    f.write(text)
            self.assertEqual(cycles(imports(folder)), [["a", "b", "c", "a"]])
            os.remove(os.path.join(folder, "c.py"))
            self.assertEqual(cycles(imports(folder)), [])


if __name__ == "__main__":
    sys.exit(0 if unittest.main(exit=False).result.wasSuccessful() else 1)
