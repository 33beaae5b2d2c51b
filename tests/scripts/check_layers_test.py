#!/usr/bin/env python3
"""scripts/check_layers.py against the layer map of docs/ARCHITECTURE.md, on a small tree of its own:
the tree passes as it is, and each planted include that climbs, skips or crosses fails with its reason."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
CHECK = os.path.join(SOURCE, 'scripts', 'check_layers.py')
MAP = os.path.join(SOURCE, 'docs', 'ARCHITECTURE.md')

# A file per layer, each including the layer it stands on.
TREE = {
    'base/Text.h': '',
    'sqlite/Engine.h': '#include "base/Text.h"\n',
    'dac/Query.h': '#include "sqlite/Engine.h"\n',
    'script/Value.h': '#include "base/Text.h"\n',
    'xls/Book.h': '#include "base/Text.h"\n',
    'model/Pool.h': '#include "dac/Query.h"\n#include "script/Value.h"\n#include "xls/Book.h"\n',
    'ui/Window.h': '#include "model/Pool.h"\n#include "sqlite/Engine.h"\n#include "ui_Window.h"\n',
    'app/main.cpp': '#include "ui/Window.h"\n',
    'tests/support/TestSupport.h': '#include "sqlite/Engine.h"\n',
    'tests/dac/QueryTest.cpp': '#include "dac/Query.h"\n#include "TestSupport.h"\n',
    'tests/model/PoolTest.cpp': '#include "model/Pool.h"\n#include "../dac/QueryHelpers.h"\n',
    'tests/dac/QueryHelpers.h': '#include "dac/Query.h"\n',
}

PLANTED = [
    # (file, include, words the message must hold)
    ('sqlite/Climb.cpp', 'dac/Query.h', 'sqlite/ -> dac/ climbs'),
    ('model/Climb.cpp', 'ui/Window.h', 'model/ -> ui/ climbs'),
    ('app/Skip.cpp', 'dac/Query.h', 'app/ -> dac/ skips a layer'),
    ('script/Cross.cpp', 'xls/Book.h', 'script/ -> xls/ crosses'),
    ('dac/Cross.cpp', 'script/Value.h', 'dac/ -> script/ crosses'),
    ('tests/dac/Climb.cpp', 'model/Pool.h', 'tests/dac/ -> model/ climbs'),
]


def run(root):
    return subprocess.run([sys.executable, CHECK, '--root', root, '--map', MAP], capture_output=True, text=True)


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        for path, text in TREE.items():
            self.write(path, text)

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(text)

    def test_the_tree_as_mapped_passes(self):
        r = run(self.root)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_each_planted_include_fails_with_its_reason(self):
        for path, include, words in PLANTED:
            with self.subTest(path=path):
                self.write(path, f'#include "{include}"\n')
                r = run(self.root)
                os.remove(os.path.join(self.root, path))
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(f'{path}:1: includes "{include}": {words}', r.stderr)

    def test_a_map_without_the_table_is_refused(self):
        self.write('docs/empty.md', '# nothing here\n')
        r = subprocess.run([sys.executable, CHECK, '--root', self.root, '--map',
                            os.path.join(self.root, 'docs', 'empty.md')], capture_output=True, text=True)
        self.assertEqual(r.returncode, 2)
        self.assertIn('no table', r.stderr)


if __name__ == '__main__':
    unittest.main()
