<?php
return false;
